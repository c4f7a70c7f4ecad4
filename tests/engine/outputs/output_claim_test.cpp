/*
 * Converts a numbered sample into run.<ext> with each of the four writers while something already
 * stands at the temporary name run-temp-1.<ext>, and checks how output_claim handles it. A
 * non-regular file there, or a claim still held by another output_claim, makes the run throw with
 * code 3 and leaves the folder and the linked file unchanged. Once the holding claim is reset, the
 * same conversion succeeds, the final name exists and the temporary is gone. A leftover regular
 * file is emptied before the new stream writes to it, and a claim stays held after the stream it
 * gave out is closed.
 */
#include "engine/outputs/output_claim.h"

#include "engine/writers/csv/csv_writer.h"
#include "engine/writers/hdf5/hdf5_writer.h"
#include "engine/writers/mat/mat_writer.h"
#include "engine/writers/npy/npy_writer.h"
#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

struct format_case {
    const char* extension;
    conversion_entry* convert;
};

const format_case formats[] = {{"csv", vx_to_csv}, {"npy", vx_to_npy}, {"mat", vx_to_mat}, {"hdf5", vx_to_hdf5}};

// Runs a whole conversion with no progress callback and zero limits, and returns the exception it
// throws, or nothing when it succeeds.
std::optional<exception> failure_of(const format_case& format, const temp_folder& folder) {
    numbered_sample sample;
    sample.comment = "% n, value\r\n";
    const vx::owned_file input = input_of(make_recording(sample));
    try {
        run_conversion(*format.convert, input.get(), folder / ("run." + std::string(format.extension)), {}, 262144,
                       vxfr::slice{}, {0, 0, 0});
    } catch (const exception& e) {
        return e;
    }
    return std::nullopt;
}

// Whatever stands at the temporary name, in every format: nothing is written through it or in its
// place, the run fails with code 3 before its first byte and no output gets the final name.
TEST(OutputClaim, RefusesWhatIsNotARegularFileAtTheTemporaryName) {
    struct row {
        const char* label;
        // Returns whether the object could be made; the case is abandoned when it could not.
        bool (*make)(const std::string& path);
        const char* kind;
    };
    // clang-format off
    const row rows[] = {
        {"link to a file of the user's",
         [](const std::string& p) { return symlink("victim.txt", p.c_str()) == 0; }, "a symbolic link"},
        {"dangling link", [](const std::string& p) { return symlink("nowhere", p.c_str()) == 0; }, "a symbolic link"},
        {"link to a folder", [](const std::string& p) { return symlink(".", p.c_str()) == 0; }, "a symbolic link"},
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, "a FIFO"},
        {"folder", [](const std::string& p) { return mkdir(p.c_str(), 0700) == 0; }, "a folder"},
        {"socket", make_socket_file, "a socket"},
    };
    // clang-format on
    for (const format_case& format : formats) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(format.extension) + ": " + r.label);
            const temp_folder folder;
            write_file(folder / "victim.txt", "the user's own\n");
            // This is the name numbered_filename gives for number 1 as a temporary, and the name
            // the writers are checked against.
            const std::string temporary = folder / ("run-temp-1." + std::string(format.extension));
            ASSERT_TRUE(r.make(temporary));
            // Compared after the run, so creating, renaming or removing any entry fails the case.
            const std::vector<std::string> before = folder.names();

            const std::optional<exception> failure = failure_of(format, folder);

            ASSERT_TRUE(failure.has_value());
            EXPECT_EQ(failure->what(), "3: Not writing to " + temporary + ": it is " + r.kind + ", not a regular file");
            EXPECT_EQ(read_file(folder / "victim.txt"), "the user's own\n");
            EXPECT_EQ(folder.names(), before);
        }
    }
}

// A live claim holds the name against every other conversion, in every format; a claim that has
// gone, as with a run that died, leaves its file to be reused.
TEST(OutputClaim, SecondClaimIsRefusedUntilTheFirstIsReleased) {
    for (const format_case& format : formats) {
        SCOPED_TRACE(format.extension);
        const temp_folder folder;
        const std::string temporary = folder / ("run-temp-1." + std::string(format.extension));
        // Held in an optional so that the claim can be dropped partway through the case with
        // reset.
        std::optional<output_claim> holder(std::in_place, temporary);
        {
            // Closing this stream does not end the claim; only the reset below does.
            std::FILE* stream = holder->open_stream("wb");
            std::fputs("being written", stream);
            std::fclose(stream);
        }

        const std::optional<exception> failure = failure_of(format, folder);

        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->what(), "3: " + temporary + " is being written by another conversion");
        EXPECT_EQ(read_file(temporary), "being written");
        EXPECT_FALSE(std::filesystem::exists(folder / ("run." + std::string(format.extension))));

        holder.reset();
        EXPECT_FALSE(failure_of(format, folder).has_value());
        EXPECT_TRUE(std::filesystem::exists(folder / ("run." + std::string(format.extension))));
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
}

TEST(OutputClaim, EmptiesALeftoverAndKeepsItsOwnStreamsApart) {
    const temp_folder folder;
    // Longer than the new text, so a leftover that was not emptied would show its tail after the
    // new text.
    write_file(folder / "run-temp-1.csv", "left by a run that died, and longer than what follows\n");
    const output_claim claim(folder / "run-temp-1.csv");
    std::FILE* stream = claim.open_stream("wb");
    ASSERT_NE(stream, nullptr);
    std::fputs("new\n", stream);
    ASSERT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(read_file(folder / "run-temp-1.csv"), "new\n");

    // The claim outlives the stream it gave out.
    EXPECT_THROW(output_claim(folder / "run-temp-1.csv"), exception);
}

}  // namespace
}  // namespace vxfr::testing
