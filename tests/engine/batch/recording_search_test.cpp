/*
 * Builds a small tree of files, folders and symbolic links in a temporary folder and checks
 * exactly which paths find_recordings returns and in what order, and that a missing folder raises
 * a filesystem error.
 */
#include "engine/batch/recording_search.h"

#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vxfr {
namespace {

namespace fs = std::filesystem;
using vxfr::testing::temp_folder;

enum class entry_kind { file, folder, link };

struct tree_entry {
    const char* path;
    entry_kind kind;
    const char* link_target = nullptr;  // relative to the link's folder
};

TEST(RecordingSearch, FindsRecordingsAsTheWindowDoes) {
    // The tree shows the rules by example: the .vx extension matches in any letter case; other
    // extensions, a bare vx name and names starting with a dot do not. A folder named like a
    // recording is searched, not returned, and a link to a recording is returned under its own
    // name, while dangling links and links to folders are left out.
    const tree_entry tree[] = {
        {"a.vx", entry_kind::file},
        {"B.VX", entry_kind::file},
        {"notes.txt", entry_kind::file},
        {"a.vxx", entry_kind::file},
        {"vx", entry_kind::file},
        {".hidden.vx", entry_kind::file},
        {".cache", entry_kind::folder},
        {".cache/skipped.vx", entry_kind::file},
        {"sub", entry_kind::folder},
        {"sub/c.Vx", entry_kind::file},
        {"sub/deeper", entry_kind::folder},
        {"sub/deeper/d.vx", entry_kind::file},
        {"sub/.old", entry_kind::folder},
        {"sub/.old/e.vx", entry_kind::file},
        {"folder.vx", entry_kind::folder},
        {"folder.vx/f.vx", entry_kind::file},
        {"linked_folder", entry_kind::link, "sub"},
        {"linked_recording.vx", entry_kind::link, "a.vx"},
        {"dangling.vx", entry_kind::link, "nowhere.vx"},
    };
    // The result must come back in exactly this order, B.VX before a.vx as a byte-wise ordering
    // places it.
    const std::vector<std::string> expected = {"B.VX",     "a.vx",           "folder.vx/f.vx", "linked_recording.vx",
                                               "sub/c.Vx", "sub/deeper/d.vx"};
    temp_folder folder;
    for (const tree_entry& e : tree) {
        const fs::path path = folder / e.path;
        switch (e.kind) {
        // Every file gets the same short contents, including those that must not be found, so only
        // names and locations tell them apart.
        case entry_kind::file: vxfr::testing::write_file(path, "VX3"); break;
        case entry_kind::folder: fs::create_directory(path); break;
        case entry_kind::link: fs::create_symlink(e.link_target, path); break;
        }
    }
    std::vector<std::string> wanted;
    for (const std::string& name : expected) wanted.push_back(folder / name);
    EXPECT_EQ(find_recordings(folder.path()), wanted);
}

TEST(RecordingSearch, AFolderThatCannotBeReadIsAnError) {
    temp_folder folder;
    EXPECT_THROW(find_recordings(folder / "missing"), fs::filesystem_error);
}

}  // namespace
}  // namespace vxfr
