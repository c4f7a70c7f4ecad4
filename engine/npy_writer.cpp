#include "engine/npy_writer.h"

#include "reader/error.h"
#include "reader/exact_io.h"
#include "reader/string_view_helpers.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string_view>

namespace vxfr {

// The descriptor promises '<f8' and the rows are written as the doubles lie in memory.
static_assert(std::endian::native == std::endian::little, "rows are written in memory order as '<f8'");

namespace {

constexpr std::string_view magic = "\x93NUMPY";
// Rows are gathered and written this many bytes at a time.
constexpr std::size_t block_bytes = std::size_t{1} << 20;
// The fields of a version 1.0 header block must fit its 16-bit length.
constexpr std::uint64_t largest_version1_block = 65545;

std::uint64_t round_up_16(std::uint64_t n) { return (n + 15) / 16 * 16; }

// Length of the well-formed UTF-8 sequence at the start of `text`, 0 if it is not one.
std::size_t utf8_sequence_length(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// Appends the name as the inside of a single-quoted Python string literal, so that the header
// stays a literal NumPy can evaluate whatever the recording calls its columns. Well-formed UTF-8
// stays as it is (the header is then written as UTF-8); other bytes become \xNN escapes.
void append_python_text(std::string& out, std::string_view name) {
    static constexpr char hex[] = "0123456789abcdef";
    while (!name.empty()) {
        const auto c = static_cast<unsigned char>(name.front());
        std::size_t taken = 1;
        if (c == '\'' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0x80 && (taken = utf8_sequence_length(name)) != 0) {
            out.append(name.substr(0, taken));
        } else {
            taken = 1;
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xFu];
        }
        name.remove_prefix(taken);
    }
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void write_companion_text(const std::string& path, std::string_view header_text) {
    // "x": an existing file, such as the one written for the first part of this recording, stays.
    std::FILE* text = vx_fopen(path, "wx");
    if (text == nullptr) return;
    for (std::string_view line : string_view_split(header_text, "\r\n")) {
        std::fputs("# ", text);
        std::fwrite(line.data(), 1, line.size(), text);
        std::fputc('\n', text);
    }
    std::fclose(text);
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
    write_companion_text(vx_change_extension(settings.output_name, "txt"), reader->header.comment);
    return {"{'descr':" + descr + ", 'fortran_order':False, 'shape':(", ", ), }"};
}

void vx_to_npy_s::write_header() {
    header_parts = npy_header();
    const std::uint64_t dictionary = header_parts[0].size() + header_parts[1].size();
    // The spare bytes hold magic (6), version (2), length field, up to 20 row count digits and the
    // line feed. Version 1.0 has a 2-byte length field; 2.0 and 3.0 have 4 bytes, and need 2 more.
    const bool ascii = is_ascii(header_parts[0]);
    const bool short_length = ascii && round_up_16(dictionary + 32) <= largest_version1_block;
    header_size = round_up_16(dictionary + (short_length ? 32 : 34));
    // NumPy reads a 1.0 or 2.0 header as Latin-1; names beyond ASCII need 3.0, which is UTF-8.
    major_version_ = short_length ? 1 : ascii ? 2 : 3;

    std::string placeholder(header_size - 1, ' ');
    placeholder += '\n';
    write_exact(placeholder.data(), 1, placeholder.size(), file);
    metrics.bytes_written += header_size;
    const std::size_t columns = std::max<std::size_t>(1, reader->outputs.size());
    block_values_ = std::max<std::size_t>(1, block_bytes / (sizeof(double) * columns)) * columns;
    block_.clear();
    block_.reserve(block_values_);
}

void vx_to_npy_s::write_row(const double* row) {
    const std::size_t columns = reader->outputs.size();
    block_.insert(block_.end(), row, row + columns);
    // Counted when gathered, so the file size limit ends a file after the same row.
    metrics.bytes_written += sizeof(double) * columns;
    if (block_.size() >= block_values_) write_block();
}

void vx_to_npy_s::write_block() {
    // With the stream's buffer empty, the block goes straight to the file instead of through it.
    if (std::fflush(file) != 0) throw platform_exception(error::io_failure, "Unknown error writing file");
    write_exact(block_.data(), sizeof(double), block_.size(), file);
    block_.clear();
}

void vx_to_npy_s::write_footer() {
    write_block();
    vx_fseek(file, 0, SEEK_SET);
    unsigned char prefix[12] = {};
    std::copy(magic.begin(), magic.end(), prefix);
    prefix[6] = major_version_;
    const std::size_t length_bytes = major_version_ == 1 ? 2 : 4;
    const std::uint64_t length = header_size - 8 - length_bytes;
    for (std::size_t i = 0; i < length_bytes; ++i) prefix[8 + i] = static_cast<unsigned char>(length >> (8 * i));
    write_exact(prefix, 1, 8 + length_bytes, file);

    const int printed = std::fprintf(file, "%.*s%llu%.*s", static_cast<int>(header_parts[0].size()),
                                     header_parts[0].c_str(), static_cast<unsigned long long>(metrics.rows_written),
                                     static_cast<int>(header_parts[1].size()), header_parts[1].c_str());
    if (printed < 0) throw platform_exception(error::platform, "fprintf error");
}

std::vector<std::string> convert_to_npy(std::FILE* input, conversion_settings settings) {
    return run_writer<vx_to_npy_s>(input, std::move(settings));
}

std::vector<std::string> vx_to_npy(std::FILE* input, std::string output_name, progress_callback progress,
                                   std::uint64_t callback_interval, vxfr::slice slice, std::uint64_t file_size_limit,
                                   std::uint64_t row_count_limit, std::uint64_t max_output_files) {
    return convert_to_npy(input, entry_settings(std::move(output_name), std::move(progress), callback_interval, slice,
                                                file_size_limit, row_count_limit, max_output_files));
}

}  // namespace vxfr
