// Reader construction: preamble, version choice, file size and the bytes counted up to the data.

#include "reader/reader.h"
#include "support/core/error.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vxfr::testing {
namespace {

int construction_code(const std::string& bytes) {
    try {
        open_reader(bytes);
    } catch (const exception& e) {
        return e.code();
    }
    return 0;
}

TEST(ReaderTest, PreambleAndVersionFailures) {
    struct row {
        std::string bytes;
        int code;
    };
    // clang-format off
    const row rows[] = {
        {"", 2},       {"V", 2},      {"VX", 2},     {"VY1", 6},    {"XV1", 6},
        {"vx1", 6},    {"VX0", 5},    {"VX5", 5},    {"VXA", 5},    {std::string("VX\0", 3), 5},
        {"VX1", 2},    {"VX2", 2},    {"VX3", 2},    {"VX4", 2},  // a version that exists, then no header
    };
    // clang-format on
    for (const row& r : rows) EXPECT_EQ(construction_code(r.bytes), r.code) << "bytes: " << r.bytes;
}

TEST(ReaderTest, BadMagicReadsNothingPastThePreamble) {
    auto file = stream_of("XV3 and more bytes");
    vx_metrics metrics{};
    EXPECT_THROW(Reader::from(file.get(), &metrics, nullptr), exception);
    EXPECT_EQ(std::ftell(file.get()), 3);
    EXPECT_EQ(metrics.bytes_read, 3u);
}

TEST(ReaderTest, WhatOfBadMagic) {
    try {
        open_reader(std::string("VY3"));
        FAIL();
    } catch (const exception& e) {
        EXPECT_STREQ(e.what(), "6: Unrecognised file format");
    }
}

TEST(ReaderTest, BytesReadAfterConstructionIsTheHeaderSize) {
    for (char version : {'1', '2', '3', '4'}) {
        vxgen::recording r = basic_recording(version);
        r.chunks = {vxgen::chunk{r.channels[0].number, "\x01\x02\x03", 0}};
        const std::string bytes = vxgen::write(r);
        auto opened = open_reader(bytes);
        EXPECT_EQ(opened->metrics.bytes_read, vxgen::header_size(r)) << version;
        EXPECT_EQ(opened->metrics.file_size, bytes.size()) << version;
        EXPECT_EQ(static_cast<std::uint64_t>(std::ftell(opened->file.get())), vxgen::header_size(r)) << version;
        EXPECT_EQ(opened->reader->version, version);
    }
}

TEST(ReaderTest, EveryByteOfTheFileIsCountedByTheEnd) {
    for (char version : {'1', '2', '3'}) {
        vxgen::recording r = basic_recording(version);
        r.chunks = {vxgen::chunk{r.channels[0].number, "\x01\x02\x03\x04\x05", 0},
                    vxgen::chunk{r.channels[0].number, "\x06", 0}};
        const std::string bytes = vxgen::write(r);
        auto opened = open_reader(bytes);
        EXPECT_EQ(all_rows(*opened->reader).size(), 6u);
        EXPECT_EQ(opened->metrics.bytes_read, bytes.size()) << version;
        EXPECT_EQ(opened->metrics.bytes_buffered, 0u);
    }
}

TEST(ReaderTest, Version4ReadsExactlyLikeVersion3) {
    vxgen::recording r = basic_recording('3');
    r.record_spec = "<s12:u4";
    r.channels[0].processing_spec = "*0.25:+1";
    r.output_spec = "{t},{T},{n},{ch0[0]},{ch0[1]}";
    r.start_time = 100;
    r.time_offset = 0.125;
    r.chunks = vxgen::split_into_chunks(0, vxgen::pack({{12, 0xFFF}, {4, 3}, {12, 5}, {4, 9}}), 3);
    const auto rows3 = all_rows(*open_reader(r)->reader);
    r.version = '4';
    const auto rows4 = all_rows(*open_reader(r)->reader);
    ASSERT_EQ(rows3.size(), 2u);
    EXPECT_EQ(rows3, rows4);
    EXPECT_EQ(rows3[0], (std::vector<double>{0.125, 100.125, 1, -0.25, 4}));
}

// Standard input cannot seek: the reader must not try, and reports no size.
TEST(ReaderTest, StandardInputHasNoSizeAndIsNotSought) {
    vxgen::recording r = basic_recording('3');
    r.chunks = {vxgen::chunk{0, "\x07\x08", 0}};
    const std::string bytes = vxgen::write(r);

    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    ASSERT_EQ(write(pipe_fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(pipe_fds[1]);
    const int saved_stdin = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(pipe_fds[0], STDIN_FILENO), STDIN_FILENO);
    close(pipe_fds[0]);
    clearerr(stdin);

    vx_metrics metrics{};
    std::vector<std::vector<double>> rows;
    std::string failure;
    try {
        auto reader = Reader::from(stdin, &metrics, nullptr);
        rows = all_rows(*reader);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    clearerr(stdin);

    EXPECT_EQ(failure, "");
    EXPECT_EQ(metrics.file_size, 0u);
    EXPECT_EQ(rows.size(), 2u);
}

// Wherever in the data the disk fails, the failure is code 3 with the system's reason, never the
// quiet end of the data: every byte from the end of the header to the end of the file, the end
// itself included, is tried as the first that cannot be read.
TEST(ReaderTest, ReadErrorInTheDataIsReportedNotTakenForTheEnd) {
    for (const char version : {'1', '2', '3', '4'}) {
        vxgen::recording r = basic_recording(version);
        const std::int64_t channel = r.channels[0].number;
        r.chunks = {vxgen::chunk{channel, "\x01\x02", 0}, vxgen::chunk{channel, "\x03", 0},
                    vxgen::chunk{channel + 1, "\x09", 0}, vxgen::chunk{channel, "\x04\x05\x06", 0}};
        if (version == '2') r.chunks[1].v2_struct = {2, 2};  // a payload in a second segment
        // A chunk of a channel the header does not list is passed over; versions 3 and 4 end the
        // data there instead.
        if (version == '3' || version == '4') r.chunks.erase(r.chunks.begin() + 2);
        const std::string bytes = vxgen::write(r);
        ASSERT_EQ(all_rows(*open_reader(bytes)->reader).size(), 6u);
        for (std::size_t fail_at = vxgen::header_size(r); fail_at <= bytes.size(); ++fail_at) {
            SCOPED_TRACE(std::string("version ") + version + ", failing from byte " + std::to_string(fail_at));
            const vx::owned_file stream = failing_stream_of(bytes, fail_at);
            vx_metrics metrics{};
            std::string failure;
            try {
                auto reader = Reader::from(stream.get(), &metrics, nullptr);
                while (reader->return_record() != nullptr) {
                }
            } catch (const exception& e) {
                failure = e.what();
            }
            EXPECT_EQ(failure, read_error_what(EIO));
        }
    }
}

}  // namespace
}  // namespace vxfr::testing
