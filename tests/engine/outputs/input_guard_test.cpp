/*
 * Checks that input_guard names the input an output path would write over. That input is either
 * the same file reached through another spelling or a symbolic link, or a numbered part of the
 * output's name in the same folder with the same extension, such as run-2.csv, run-02.csv or
 * run-temp-3.csv for run.csv. None of these match: letters or a second number after the dash, a
 * missing dash, another extension or another folder.
 */
#include "engine/outputs/input_guard.h"

#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vxfr {
namespace {

namespace fs = std::filesystem;
using vxfr::testing::temp_folder;

struct overlap_case {
    const char* input;   // relative to the folder; the file is created
    const char* output;  // relative to the folder
    bool overwrites;
};

TEST(InputGuard, SpotsOutputsThatWouldWriteOverAnInput) {
    // clang-format off
    const overlap_case cases[] = {
        {"run.csv", "run.csv", true},
        {"run.csv", "./sub/../run.csv", true},
        {"run.csv", "link.csv", true},  // link.csv points at run.csv
        {"run-2.csv", "run.csv", true},
        {"run-02.csv", "run.csv", true},
        {"run-12.csv", "run.csv", true},
        {"run-temp-3.csv", "run.csv", true},
        {"run-temp-3", "run", true},
        {"v2-1.mat", "v2.mat", true},
        {"run-2.csv", "sub/../run.csv", true},
        {"run.vx", "run.csv", false},
        {"run-x.csv", "run.csv", false},
        {"run-2.npy", "run.csv", false},
        {"run-2.csv", "other.csv", false},
        {"run2.csv", "run.csv", false},
        {"run-2-1.csv", "run.csv", false},
        {"sub/run-2.csv", "run.csv", false},
        {"run.csv", "sub/run.csv", false},
    };
    // clang-format on
    for (const overlap_case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " <- " + c.output);
        temp_folder folder;
        fs::create_directory(folder / "sub");
        vxfr::testing::write_file(folder / c.input, "VX3");
        // Made in every case, so link.csv dangles whenever run.csv is not the case's input.
        fs::create_symlink("run.csv", folder / "link.csv");
        // other.vx is never created, so any hit must name the case's input.
        const input_guard guard({folder / "other.vx", folder / c.input});
        const std::optional<std::string> hit = guard.overwritten_input(folder / c.output);
        EXPECT_EQ(hit.has_value(), c.overwrites);
        if (hit) {
            EXPECT_EQ(*hit, folder / c.input);
        }
    }
}

TEST(InputGuard, StandardOutputWritesOverNothing) {
    temp_folder folder;
    vxfr::testing::write_file(folder / "run.vx", "VX3");
    const input_guard guard({folder / "run.vx"});
    // An empty name stands for standard output.
    EXPECT_FALSE(guard.overwritten_input(""));
}

}  // namespace
}  // namespace vxfr
