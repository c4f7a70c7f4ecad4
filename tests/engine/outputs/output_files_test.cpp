/*
 * Checks the file name rules for numbered parts and changed extensions. numbered_filename puts -N,
 * or -temp-N for a temporary, before the last extension of the last path component. It zero-pads N
 * to the width without ever cutting it; a dot in a folder name is not an extension, and a trailing
 * dot is dropped. vx_change_extension swaps only the last extension, adds one when there is none
 * and keeps the stem's case.
 */
#include "engine/outputs/output_files.h"

#include <gtest/gtest.h>

#include <string>

namespace vxfr {
namespace {

TEST(OutputFiles, NumberedFilename) {
    struct row {
        const char* path;
        std::uint64_t number;
        int width;
        bool temporary;
        const char* expected;
    };
    // The largest uint64 checks that the number is written in full, with no overflow.
    const row rows[] = {
        {"/d/run.csv", 1, 0, true, "/d/run-temp-1.csv"},
        {"/d/run.csv", 7, 2, false, "/d/run-07.csv"},
        {"/d/run.csv", 12, 2, false, "/d/run-12.csv"},
        {"/d/run.csv", 123, 2, false, "/d/run-123.csv"},
        {"/d/run.csv", 5, 4, true, "/d/run-temp-0005.csv"},
        {"/d/run.csv", 18446744073709551615u, 0, false, "/d/run-18446744073709551615.csv"},
        {"/d/run.tar.npy", 3, 0, false, "/d/run.tar-3.npy"},
        {"/d/run", 2, 0, false, "/d/run-2"},
        {"/d/run.", 2, 0, false, "/d/run-2"},
        {"run.mat", 10, 1, false, "run-10.mat"},
        {"/d.x/run", 1, 0, true, "/d.x/run-temp-1"},
        {"/d.x/run.csv", 1, 0, true, "/d.x/run-temp-1.csv"},
        {"", 1, 0, false, "-1"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(numbered_filename(r.path, r.number, r.width, r.temporary), r.expected)
            << r.path << " " << r.number << " " << r.width << " " << r.temporary;
    }
}

TEST(OutputFiles, ChangeExtension) {
    struct row {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // clang-format off
    const row rows[] = {
        {"/d/run.npy", "txt", "/d/run.txt"},
        {"/d/run.tar.npy", "txt", "/d/run.tar.txt"},
        {"/d/run", "txt", "/d/run.txt"},
        {"/d/run.", "txt", "/d/run.txt"},
        {"/d.x/run", "txt", "/d.x/run.txt"},
        {"/d/Run.VX", "csv", "/d/Run.csv"},
        {"run.vx", "hdf5", "run.hdf5"},
    };
    // clang-format on
    for (const row& r : rows) {
        EXPECT_EQ(vx_change_extension(r.path, r.extension), r.expected) << r.path;
    }
}

}  // namespace
}  // namespace vxfr
