#include "engine/writers/npy/npy_writer.h"

#include "engine/outputs/output_claim.h"

#include "support/core/error.h"
#include "support/core/exact_io.h"
#include "support/core/string_view_helpers.h"
#include "support/core/utf8.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vxfr {

// The descriptor promises '<f8' and the rows are written as the doubles lie in memory.
static_assert(std::endian::native == std::endian::little, "rows are written in memory order as '<f8'");

namespace {

constexpr std::string_view magic = "\x93NUMPY";
// Rows are gathered and written this many bytes at a time. Each block wakes the writing thread;
// at 1 MiB those wake-ups cost more than the overlap of writing and decoding gains.
constexpr std::size_t block_bytes = std::size_t{4} << 20;
// The fields of a version 1.0 header block must fit its 16-bit length.
constexpr std::uint64_t largest_version1_block = 65545;

std::uint64_t round_up_16(std::uint64_t n) { return (n + 15) / 16 * 16; }

// Appends the name as the inside of a single-quoted Python string literal, so that the header
// stays a literal NumPy can evaluate whatever the recording calls its columns. Well-formed UTF-8
// stays as it is (the header is then written as UTF-8); other bytes become \xNN escapes.
void append_python_text(std::string& out, std::string_view name) {
    static constexpr char hex[] = "0123456789abcdef";
    while (!name.empty()) {
        const auto c = static_cast<unsigned char>(name.front());
        const vx::utf8_sequence sequence = vx::next_utf8_sequence(name, 0);
        std::size_t taken = 1;
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0x80 && sequence.well_formed) {
            taken = sequence.length;
            out.append(name.substr(0, taken));
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xFu];
        }
        name.remove_prefix(taken);
    }
}

bool write_comment_lines(std::FILE* text, std::string_view header_text) {
    for (std::string_view line : string_view_split(header_text, "\r\n")) {
        if (std::fputs("# ", text) < 0 || std::fwrite(line.data(), 1, line.size(), text) != line.size() ||
            std::fputc('\n', text) == EOF)
            return false;
    }
    return true;
}

bool file_exists(const std::string& path) {
    std::error_code unknown;  // a folder we cannot look into: let the creation itself fail
    return std::filesystem::exists(path, unknown);
}

// Gives the finished file its name unless a file of that name exists: a hard link cannot replace
// one. Where the file system has no hard links, a rename after a check is the next best thing.
void publish_without_replacing(const std::string& finished, const std::string& path) {
    if (link(finished.c_str(), path.c_str()) != 0 && errno != EEXIST && !file_exists(path)) vx_rename(finished, path);
    vx_remove(finished);
}

// The text is written under a temporary name and published whole, or not at all: a reader of
// the folder never meets half of it under its final name. Its failures are not the output's.
void write_companion_text(const std::string& path, std::string_view header_text,
                          const std::optional<std::string>& start) {
    // An existing file, such as the one written for the first part of this recording, stays.
    if (file_exists(path)) return;
    const std::string temporary = numbered_filename(path, 1, 0, true);
    std::FILE* text = nullptr;
    std::optional<output_claim> claim;
    try {
        claim.emplace(temporary);
        text = claim->open_stream("wb");
    } catch (const exception&) {
        return;
    }
    const bool written =
        write_comment_lines(text, header_text) && (!start || std::fprintf(text, "# start: %s\n", start->c_str()) >= 0);
    if (std::fclose(text) == 0 && written) {
        publish_without_replacing(temporary, path);
    } else {
        vx_remove(temporary);
    }
}

}  // namespace

vx_to_npy_s::~vx_to_npy_s() = default;

std::array<std::string, 2> vx_to_npy_s::npy_header() const {
    std::string descr = "[";
    for (const std::string& name : get_column_names()) {
        descr += "('";
        append_python_text(descr, name);
        descr += "', '<f8'), ";
    }
    descr += "]";
    write_companion_text(vx_change_extension(settings().output_name, "txt"), header_text(), iso_start());
    return {"{'descr':" + descr + ", 'fortran_order':False, 'shape':(", ", ), }"};
}

// Everything but the header goes out in large blocks, which the stream's buffer would only split:
// the C library fills the buffer from each block and writes it on its own first.
void vx_to_npy_s::open_file() {
    vx_to_something_s_stdfile::open_file();
    std::setvbuf(file, nullptr, _IONBF, 0);
}

void vx_to_npy_s::write_header() {
    header_parts = npy_header();
    const std::uint64_t dictionary = header_parts[0].size() + header_parts[1].size();
    // The spare bytes hold magic (6), version (2), length field, up to 20 row count digits and the
    // line feed. Version 1.0 has a 2-byte length field; 2.0 and 3.0 have 4 bytes, and need 2 more.
    const bool ascii = string_view_is_ascii(header_parts[0]);
    const bool short_length = ascii && round_up_16(dictionary + 32) <= largest_version1_block;
    header_size = round_up_16(dictionary + (short_length ? 32 : 34));
    // NumPy reads a 1.0 or 2.0 header as Latin-1; names beyond ASCII need 3.0, which is UTF-8.
    major_version_ = short_length ? 1 : ascii ? 2 : 3;

    std::string placeholder(header_size - 1, ' ');
    placeholder += '\n';
    write_exact(placeholder.data(), 1, placeholder.size(), file);
    count_written(header_size);
    const std::size_t columns = column_count();
    rows_.reset(columns, block_bytes / (sizeof(double) * std::max<std::size_t>(1, columns)));
}

void vx_to_npy_s::write_rows(const double* rows, std::size_t count) {
    const std::size_t columns = column_count();
    // Counted when gathered, so the file size limit ends a file after the same row.
    count_written(sizeof(double) * columns * count);
    rows_.append(rows, count, [this] { write_block(); });
}

std::span<double> vx_to_npy_s::rows_space() { return rows_.free_space(); }

std::optional<vx_to_something_s::row_bytes> vx_to_npy_s::fixed_row_bytes() const {
    return row_bytes{sizeof(double) * column_count(), 0};
}

void vx_to_npy_s::write_block() {
    rows_.hand_over(writes, [this, columns = column_count()](const double* values, std::size_t rows) {
        write_exact(values, sizeof(double), rows * columns, file);
    });
}

void vx_to_npy_s::write_footer() {
    write_block();
    writes.finish();
    vx_fseek(file, 0, SEEK_SET);
    unsigned char prefix[12] = {};
    std::copy(magic.begin(), magic.end(), prefix);
    prefix[6] = major_version_;
    const std::size_t length_bytes = major_version_ == 1 ? 2 : 4;
    const std::uint64_t length = header_size - 8 - length_bytes;
    for (std::size_t i = 0; i < length_bytes; ++i) prefix[8 + i] = static_cast<unsigned char>(length >> (8 * i));
    write_exact(prefix, 1, 8 + length_bytes, file);

    const int printed = std::fprintf(file, "%.*s%llu%.*s", static_cast<int>(header_parts[0].size()),
                                     header_parts[0].c_str(), static_cast<unsigned long long>(rows_written()),
                                     static_cast<int>(header_parts[1].size()), header_parts[1].c_str());
    if (printed < 0) throw platform_exception(error::platform);
}

conversion_report vx_to_npy(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_npy_s>(input, std::move(settings));
}

}  // namespace vxfr
