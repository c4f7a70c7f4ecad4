/*
 * Checks find_output_target on each kind of thing -o can name. Each case builds "out" in a fresh
 * temp folder, then parses "-o out", its extra options and one recording. It expects either the
 * resolved path and stream flag, or a usage_error naming the output. Links are followed to their
 * final target, even when it does not exist yet. FIFOs, sockets and character devices count as
 * streams, while folders, block devices and link loops are refused.
 */
#include "cli/output_target.h"

#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vxconvert {
namespace {

using vxfr::testing::make_socket_file;
using vxfr::testing::temp_folder;

// The target is stored as given, so a relative target resolves against the link's own folder.
bool make_link(const std::string& target, const std::string& path) {
    return symlink(target.c_str(), path.c_str()) == 0;
}

// One kind of output to set up, and what find_output_target must make of it.
struct target_case {
    const char* label;
    // Makes what "out" names in the folder; false when this machine cannot (device nodes need root).
    bool (*make)(const temp_folder& folder);
    std::vector<std::string> options;  // besides -o
    const char* path;                  // the target, in the folder; "" when refused
    bool stream;
    const char* refusal;  // the message after the output's quoted name
};

// A stream takes only CSV without limits. "--max-output-files 1000" is refused even though it
// equals the default, because naming any limit option counts. "-f csv -q --slice ::2" stays
// accepted. The dangling link resolves to later.csv, the file the writer would then create.
TEST(OutputTarget, FollowsLinksAndTellsStreamsFromFiles) {
    // clang-format off
    const target_case cases[] = {
        {"nothing there yet", [](const temp_folder&) { return true; }, {}, "out", false, ""},
        {"regular file", [](const temp_folder& f) { vxfr::testing::write_file(f / "out", "old"); return true; }, {},
         "out", false, ""},
        {"relative link into a folder",
         [](const temp_folder& f) { return mkdir((f / "data").c_str(), 0700) == 0 && make_link("data/real.csv", f / "out"); },
         {}, "data/real.csv", false, ""},
        {"chain of links, the last one absolute",
         [](const temp_folder& f) { return make_link("second", f / "out") && make_link(f / "real.csv", f / "second"); },
         {}, "real.csv", false, ""},
        {"dangling link: its target is created",
         [](const temp_folder& f) { return make_link("later.csv", f / "out"); }, {}, "later.csv", false, ""},
        {"FIFO", [](const temp_folder& f) { return mkfifo((f / "out").c_str(), 0600) == 0; }, {}, "out", true, ""},
        {"FIFO, CSV named", [](const temp_folder& f) { return mkfifo((f / "out").c_str(), 0600) == 0; },
         {"-f", "csv", "-q", "--slice", "::2"}, "out", true, ""},
        {"link to a FIFO",
         [](const temp_folder& f) { return mkfifo((f / "pipe").c_str(), 0600) == 0 && make_link("pipe", f / "out"); },
         {}, "pipe", true, ""},
        {"socket", [](const temp_folder& f) { return make_socket_file(f / "out"); }, {}, "out", true, ""},
        {"character device",
         [](const temp_folder& f) { return mknod((f / "out").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }, {}, "out",
         true, ""},
        {"FIFO and another format", [](const temp_folder& f) { return mkfifo((f / "out").c_str(), 0600) == 0; },
         {"-f", "npy"}, "", false, " is a FIFO: only CSV without limits can be written into it"},
        {"socket and a limit", [](const temp_folder& f) { return make_socket_file(f / "out"); },
         {"--max-output-files", "1000"}, "", false, " is a socket: only CSV without limits can be written into it"},
        {"character device and a limit",
         [](const temp_folder& f) { return mknod((f / "out").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
         {"--row-count-limit", "10"}, "", false, " is a character device: only CSV without limits can be written into it"},
        {"folder", [](const temp_folder& f) { return mkdir((f / "out").c_str(), 0700) == 0; }, {}, "", false,
         " is a folder"},
        {"link to a folder", [](const temp_folder& f) { return make_link(f.path(), f / "out"); }, {}, "", false,
         " is a folder"},
        {"block device",
         [](const temp_folder& f) { return mknod((f / "out").c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0; }, {}, "",
         false, " is a block device"},
        {"loop of links", [](const temp_folder& f) { return make_link("out", f / "out"); }, {}, "", false,
         " is a loop of symbolic links"},
    };
    // clang-format on
    for (const target_case& c : cases) {
        SCOPED_TRACE(c.label);
        const temp_folder folder;
        // Cases this machine cannot set up are skipped with the reason errno gives, rather than
        // failed.
        if (!c.make(folder)) {
            std::printf("not tested on this machine: %s (%s)\n", c.label, std::strerror(errno));
            continue;
        }
        const std::string name = folder / "out";
        std::vector<std::string> arguments{"-o", name};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back("a.vx");
        const command_line line = parse_command_line(arguments);
        try {
            const output_target target = find_output_target(line);
            // Expected paths are relative to the folder, so the chain's absolute link and the
            // relative ones compare alike.
            EXPECT_EQ(target.path, folder / c.path);
            EXPECT_EQ(target.stream, c.stream);
            // An empty refusal marks a case that must be accepted; reaching this line with a
            // refusal expected fails as "accepted".
            EXPECT_STREQ(c.refusal, "") << "accepted";
        } catch (const usage_error& e) {
            // The refusal text follows the output's name as given on the command line, quoted, not
            // the resolved target.
            EXPECT_EQ(e.what(), "the output '" + name + "'" + c.refusal);
        }
    }
}

}  // namespace
}  // namespace vxconvert
