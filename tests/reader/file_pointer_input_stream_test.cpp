// The stream the message runtime reads through: one fread per call, every byte counted, a read
// error raised rather than passed off as the end of the file.

#include "reader/file_pointer_input_stream.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

TEST(FilePointerInputStreamTest, ReadsUpToTheMaximumAndCountsWhatItGot) {
    struct read {
        std::size_t min_bytes;
        std::size_t max_bytes;
        std::string got;
    };
    struct row {
        const char* what;
        std::string file;
        std::vector<read> reads;
        std::uint64_t bytes_read;
    };
    // clang-format off
    const row rows[] = {
        {"whole reads, then the rest, then nothing", "abcdefghij", {{4, 4, "abcd"}, {4, 4, "efgh"}, {4, 4, "ij"}, {1, 4, ""}}, 10},
        {"the maximum, not the minimum", "abcdefghij", {{1, 6, "abcdef"}, {0, 3, "ghi"}}, 9},
        {"empty file", "", {{8, 8, ""}}, 0},
        {"nothing asked", "abc", {{0, 0, ""}, {3, 3, "abc"}}, 3},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const vx::owned_file file = stream_of(r.file);
        vx_metrics metrics{};
        metrics.bytes_read = 3;  // the preamble, counted before the stream takes over
        FilePointerInputStream stream(file.get(), &metrics);
        for (const read& rd : r.reads) {
            std::array<char, 16> buffer{};
            const std::size_t n = stream.tryRead(buffer.data(), rd.min_bytes, rd.max_bytes);
            EXPECT_EQ(std::string(buffer.data(), n), rd.got);
        }
        EXPECT_EQ(metrics.bytes_read, 3 + r.bytes_read);
    }
}

TEST(FilePointerInputStreamTest, ReadErrorIsCode3AfterCountingWhatArrived) {
    const vx::owned_file file = failing_stream_of("abcdefgh", 3);
    vx_metrics metrics{};
    FilePointerInputStream stream(file.get(), &metrics);
    std::array<char, 8> buffer{};
    try {
        stream.tryRead(buffer.data(), 8, 8);
        FAIL() << "a read error passed for a short read";
    } catch (const exception& e) {
        EXPECT_EQ(e.what(), read_error_what(EIO));
    }
    EXPECT_EQ(metrics.bytes_read, 3u);
    EXPECT_EQ(std::string(buffer.data(), 3), "abc");
}

// Bytes looked at come again from the next reads, in order and counted once, as if never looked at.
TEST(FilePointerInputStreamTest, LookedAtBytesAreGivenFirstAndCountedOnce) {
    struct row {
        const char* what;
        std::vector<std::size_t> looks;
        std::vector<std::size_t> reads;  // maxima; each read's text is the file's next bytes
        std::size_t looked;              // bytes the looks got
    };
    // clang-format off
    const row rows[] = {
        {"one look, read across its end", {3}, {5, 5}, 3},
        {"two looks, read in small pieces", {2, 3}, {1, 1, 4, 4}, 5},
        {"a look past the end of the file", {16}, {4, 16}, 10},
    };
    // clang-format on
    const std::string file_bytes = "abcdefghij";
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const vx::owned_file file = stream_of(file_bytes);
        vx_metrics metrics{};
        FilePointerInputStream stream(file.get(), &metrics);
        std::array<char, 16> buffer{};
        std::string looked;
        for (std::size_t n : r.looks) looked.append(buffer.data(), stream.look_ahead(buffer.data(), n));
        EXPECT_EQ(looked, file_bytes.substr(0, r.looked));
        EXPECT_EQ(metrics.bytes_read, 0u);
        std::string got;
        for (std::size_t n : r.reads) got.append(buffer.data(), stream.tryRead(buffer.data(), 1, n));
        EXPECT_EQ(got, file_bytes.substr(0, got.size()));
        EXPECT_EQ(metrics.bytes_read, got.size());
    }
}

TEST(FilePointerInputStreamTest, ReadErrorWhileLookingAheadCountsWhatArrived) {
    const vx::owned_file file = failing_stream_of("abcdefgh", 5);
    vx_metrics metrics{};
    FilePointerInputStream stream(file.get(), &metrics);
    std::array<char, 8> buffer{};
    EXPECT_EQ(stream.look_ahead(buffer.data(), 2), 2u);
    try {
        stream.look_ahead(buffer.data(), 6);
        FAIL() << "a read error passed for a short read";
    } catch (const exception& e) {
        EXPECT_EQ(e.what(), read_error_what(EIO));
    }
    EXPECT_EQ(metrics.bytes_read, 5u);
}

}  // namespace
}  // namespace vxfr::testing
