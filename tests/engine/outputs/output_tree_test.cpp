/*
 * Checks two helpers for mirroring a folder tree into outputs. mirrored_source returns the folder
 * itself, as written, when it is the only one, and its parent when there are several, so each
 * folder's name is kept below the output root; a bare name's parent is ".". make_folders creates
 * every missing level and accepts one that already exists. It reports not_a_directory when a file
 * stands at the path or on the way to it.
 */
#include "engine/outputs/output_tree.h"

#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vxfr {
namespace {

namespace fs = std::filesystem;
using vxfr::testing::temp_folder;

struct source_case {
    const char* folder;
    bool several;
    const char* source;
};

TEST(OutputTree, OneFolderIsLeftOutSeveralKeepTheirNames) {
    // clang-format off
    const source_case cases[] = {
        {"day1", false, "day1"},
        {"data/day1/", false, "data/day1/"},
        {"day1", true, "."},
        {"day1/", true, "."},
        {"data/day1", true, "data"},
        {"data/day1/", true, "data"},
        {"/srv/day1", true, "/srv"},
    };
    // clang-format on
    for (const source_case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + (c.several ? ", several" : ", one"));
        EXPECT_EQ(mirrored_source(c.folder, c.several), c.source);
    }
}

struct folders_case {
    const char* label;
    const char* file;    // made first, when not null
    const char* folder;  // to make
    std::errc failure;   // std::errc{} for none
};

TEST(OutputTree, MakesTheMissingFolders) {
    const folders_case cases[] = {
        {"nested", nullptr, "a/b/c", std::errc{}},
        {"already there", nullptr, ".", std::errc{}},
        {"a file in its place", "a", "a", std::errc::not_a_directory},
        {"a file on the way", "a", "a/b", std::errc::not_a_directory},
    };
    for (const folders_case& c : cases) {
        SCOPED_TRACE(c.label);
        const temp_folder root;
        if (c.file != nullptr) vxfr::testing::write_file(root / c.file, "x");
        std::error_code failure;
        // Failure comes back through the error code, which success leaves clear.
        make_folders(root / c.folder, failure);
        if (c.failure == std::errc{}) {
            EXPECT_FALSE(failure) << failure.message();
            EXPECT_TRUE(fs::is_directory(root / c.folder));
        } else {
            EXPECT_EQ(failure, c.failure) << failure.message();
        }
    }
}

}  // namespace
}  // namespace vxfr
