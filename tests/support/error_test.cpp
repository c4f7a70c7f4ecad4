/*
 * Tests the error layer. Every error code needs its own table text, and exception::what() reads
 * "code: message". platform_exception appends errno as "(number: strerror text)", and side_of
 * sorts a code and its message into input, output or cancelled. The file also checks that
 * read_exact and write_exact throw these exceptions on a short read, a read error and a full disk.
 * Last, it checks that the version string equals the project version.
 */
#include "support/core/error.h"
#include "support/core/exact_io.h"
#include "support/core/owned_file.h"
#include "support/core/version.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace vxfr {
namespace {

// The set catches duplicate texts: if two codes shared a text, it would hold fewer than
// error_code_count entries.
TEST(ErrorTest, EveryCodeHasItsOwnText) {
    std::set<std::string> texts;
    for (int code = 0; code < error_code_count; ++code) {
        const std::string text = error_text(static_cast<error>(code));
        EXPECT_FALSE(text.empty()) << code;
        // "Unknown error" is the fallback for codes outside the table, so no code inside it may
        // use that text.
        EXPECT_NE(text, "Unknown error") << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(error_code_count));
}

TEST(ErrorTest, WhatIsCodeColonMessage) {
    struct row {
        error code;
        const char* message;
        const char* what;
    };
    // The rows give the numbers: unrecognised_format is 6, unsupported_version 5, cancelled 12 and
    // bad_output_spec 10. A message passed in replaces the table text after "number: ".
    const row rows[] = {
        {error::unrecognised_format, nullptr, "6: Unrecognised file format"},
        {error::unsupported_version, nullptr, "5: Unsupported file version"},
        {error::cancelled, nullptr, "12: Cancelled"},
        {error::bad_output_spec, "Invalid identifier in output specification",
         "10: Invalid identifier in output specification"},
    };
    for (const row& r : rows) {
        const exception e = r.message ? exception(r.code, r.message) : exception(r.code);
        EXPECT_STREQ(e.what(), r.what);
        // code() gives the raw int32 value, while error_code() gives the same value as the enum.
        EXPECT_EQ(e.code(), static_cast<std::int32_t>(r.code));
        EXPECT_EQ(e.error_code(), r.code);
    }
}

// side_of reads both the number and the what() text, because platform and io_failure lie on either
// side depending on the message. For example, io_failure with the plain read text is input, but
// with write_failure_text or "Failed to open output file" it is output.
TEST(ErrorTest, EveryCodeLiesOnTheSideOfTheErrorTable) {
    struct row {
        error code;
        std::string what;
        error_side side;
    };
    // platform_exception puts the current errno into what() as the table is built, so errno is
    // fixed first.
    errno = ENOENT;
    const row rows[] = {
        {error::platform, platform_exception(error::platform, input_open_failure_text).what(), error_side::input},
        {error::platform, exception(error::platform).what(), error_side::output},
        {error::platform, "1: Not converted: run.csv is the output of a.vx", error_side::output},
        {error::end_of_file, exception(error::end_of_file).what(), error_side::input},
        {error::io_failure, exception(error::io_failure).what(), error_side::input},
        {error::io_failure, exception(error::io_failure, write_failure_text).what(), error_side::output},
        {error::io_failure, platform_exception(error::io_failure, "Failed to open output file").what(),
         error_side::output},
        {error::temporary_file, exception(error::temporary_file).what(), error_side::output},
        {error::unsupported_version, exception(error::unsupported_version).what(), error_side::input},
        {error::unrecognised_format, exception(error::unrecognised_format).what(), error_side::input},
        {error::bad_record_spec, exception(error::bad_record_spec, "Input file corrupted").what(), error_side::input},
        {error::bad_record_size, exception(error::bad_record_size).what(), error_side::input},
        {error::bad_processing_spec, exception(error::bad_processing_spec).what(), error_side::input},
        {error::bad_output_spec, exception(error::bad_output_spec).what(), error_side::input},
        {error::unexpected_channel, exception(error::unexpected_channel).what(), error_side::input},
        {error::cancelled, exception(error::cancelled).what(), error_side::cancelled},
    };
    // Counts the distinct codes the rows reach; the check below expects all codes but one.
    std::set<int> covered;
    for (const row& r : rows) {
        EXPECT_EQ(side_of(static_cast<std::int32_t>(r.code), r.what), r.side) << r.what;
        covered.insert(static_cast<int>(r.code));
    }
    EXPECT_EQ(covered.size(), static_cast<std::size_t>(error_code_count - 1));
}

// ENOSPC gives a known errno whose number and strerror text are built here in the same way, so the
// expected text is "3: message (errno: text)".
TEST(ErrorTest, PlatformExceptionAppendsErrno) {
    errno = ENOSPC;
    const platform_exception e(error::io_failure, "Failed to open output file");
    EXPECT_EQ(std::string(e.what()),
              "3: Failed to open output file (" + std::to_string(ENOSPC) + ": " + std::strerror(ENOSPC) + ")");
    EXPECT_EQ(e.code(), 3);
}

// With no message given, platform_exception uses the table text for platform and still appends
// errno.
TEST(ErrorTest, PlatformExceptionByCodeTakesTheTableText) {
    errno = EIO;
    const platform_exception e(error::platform);
    EXPECT_EQ(std::string(e.what()), "1: fprintf error (" + std::to_string(EIO) + ": " + std::strerror(EIO) + ")");
}

// Both a code past the last and a negative code take the fallback text.
TEST(ErrorTest, ACodeOutsideTheTableHasTheFallbackText) {
    EXPECT_STREQ(error_text(error::end_of_codes), "Unknown error");
    EXPECT_STREQ(error_text(static_cast<error>(-1)), "Unknown error");
}

// read_exact takes an item size and an item count, like fread: 3 items of 2 bytes read all six
// bytes.
TEST(ExactIoTest, ReadsWholeItems) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("abcdef", f);
    std::rewind(f);
    char buffer[6];
    read_exact(buffer, 2, 3, f);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    std::fclose(f);
}

// Each failure of a whole-block read or write, with the stream that causes it.
TEST(ExactIoTest, FailuresCarryTheirCodeAndMessage) {
    // A 3-byte file, so a 4-byte read runs into end of file and throws code 2.
    const auto short_file = [] {
        std::FILE* f = std::tmpfile();
        if (f != nullptr) {
            std::fputs("abc", f);
            std::rewind(f);
        }
        return f;
    };
    // Write-only: every read fails.
    const auto write_only = [] { return std::fopen("/dev/null", "wb"); };
    // Writes to /dev/full fail with ENOSPC. Without a buffer, write_exact's own write reports that
    // failure instead of a later flush.
    const auto full_disk = [] {
        std::FILE* f = std::fopen("/dev/full", "wb");
        if (f != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
        return f;
    };
    const auto read_4 = [](std::FILE* f) {
        char buffer[4];
        read_exact(buffer, 1, sizeof buffer, f);
    };
    const auto write_4 = [](std::FILE* f) { write_exact("abcd", 1, 4, f); };
    struct row {
        const char* name;
        std::function<std::FILE*()> open;
        std::function<void(std::FILE*)> transfer;
        const char* what;
    };
    // The expected texts hold the errno numbers and strerror texts literally, so they match only
    // where EBADF is 9 and ENOSPC is 28 with these messages.
    const row rows[] = {
        {"read past the end", short_file, read_4, "2: Unexpected end of file while reading"},
        {"read error", write_only, read_4, "3: Unknown error reading file (9: Bad file descriptor)"},
        {"write to a full disk", full_disk, write_4, "3: Unknown error writing file (28: No space left on device)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const vx::owned_file f(r.open());
        ASSERT_NE(f, nullptr);
        try {
            r.transfer(f.get());
            // Reached only if the transfer returned without throwing.
            ADD_FAILURE() << "no exception";
        } catch (const exception& e) {
            EXPECT_STREQ(e.what(), r.what);
        }
    }
}

// The library's version string must equal the project version macro.
TEST(VersionTest, LibraryVersion) { EXPECT_EQ(vx_version_string(), VX_PROJECT_VERSION); }

}  // namespace
}  // namespace vxfr
