/*
 * Checks error handling end to end: that each error code has its own text, that exceptions format
 * what() from the code and a message, that platform_exception adds errno's number and text, and
 * that read_exact and write_exact turn short reads and stream failures into coded exceptions. The
 * error's numeric value is always the prefix of what(), so tests compare the whole string. The
 * last test pins the library version string.
 */
#include "reader/error.h"
#include "reader/exact_io.h"
#include "reader/version.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace vxfr {
namespace {

// Codes run from 0 to error_code_count - 1; the set drops duplicates, so a size equal to the count
// proves that every text is distinct and that none falls back to "Unknown error".
TEST(ErrorTest, EveryCodeHasItsOwnText) {
    std::set<std::string> texts;
    for (int code = 0; code < error_code_count; ++code) {
        const std::string text = error_text(static_cast<error>(code));
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, "Unknown error") << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), static_cast<std::size_t>(error_code_count));
}

// what() is the numeric code, a colon and a space, then the given message or, when none is given,
// the code's own text; e.g. cancelled with no message gives "12: Cancelled".
TEST(ErrorTest, WhatIsCodeColonMessage) {
    struct row {
        error code;
        const char* message;
        const char* what;
    };
    const row rows[] = {
        {error::unrecognised_format, nullptr, "6: Unrecognised file format"},
        {error::unsupported_version, nullptr, "5: Unsupported file version"},
        {error::cancelled, nullptr, "12: Cancelled"},
        {error::bad_output_spec, "Invalid identifier in output specification",
         "10: Invalid identifier in output specification"},
    };
    for (const row& r : rows) {
        // A null message picks the constructor without one, so the default text path is exercised
        // too.
        const exception e = r.message ? exception(r.code, r.message) : exception(r.code);
        EXPECT_STREQ(e.what(), r.what);
        EXPECT_EQ(e.code(), static_cast<std::int32_t>(r.code));
        EXPECT_EQ(e.error_code(), r.code);
    }
}

// errno is set just before construction and must appear in what(), so the exception reads errno
// when it is built; the suffix is "(number: strerror text)".
TEST(ErrorTest, PlatformExceptionAppendsErrno) {
    errno = ENOSPC;
    const platform_exception e(error::io_failure, "Failed to open output file");
    EXPECT_EQ(std::string(e.what()),
              "3: Failed to open output file (" + std::to_string(ENOSPC) + ": " + std::strerror(ENOSPC) + ")");
    EXPECT_EQ(e.code(), 3);
}

// Four one-byte items from a three-byte file is a short read at end of file, which throws code 2
// instead of returning a partial count.
TEST(ExactIoTest, ReadPastTheEndIsCode2) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    // fputs leaves the position at the end, so without the rewind the first read would hit end of
    // file at once.
    std::rewind(f);
    char buffer[8];
    try {
        read_exact(buffer, 1, 4, f);
        FAIL() << "no exception";
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), "2: Unexpected end of file while reading");
    }
    std::fclose(f);
}

// Size 2 times count 3 asks for exactly the six bytes present, so no exception is thrown.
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

// A stream error, unlike end of file, gives code 3, and the expected text has no errno suffix.
TEST(ExactIoTest, ReadErrorIsCode3) {
    std::FILE* f = std::fopen("/dev/null", "wb");  // write-only: every read fails
    ASSERT_NE(f, nullptr);
    char buffer[1];
    try {
        read_exact(buffer, 1, 1, f);
        FAIL() << "no exception";
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), "3: Unknown error reading file");
    }
    std::fclose(f);
}

TEST(ExactIoTest, WriteToFullDiskIsCode3) {
    std::FILE* f = std::fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    // Unbuffered, so fwrite reaches the device and fails inside write_exact rather than only at
    // fclose.
    std::setvbuf(f, nullptr, _IONBF, 0);
    try {
        write_exact("abcd", 1, 4, f);
        FAIL() << "no exception";
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), "3: Unknown error writing file (28: No space left on device)");
    }
    std::fclose(f);
}

TEST(VersionTest, LibraryVersion) { EXPECT_EQ(vx_version_string(), "4.0.0"); }

}  // namespace
}  // namespace vxfr
