/*
 * Writes the pieces of a Level 5 MAT-file straight into a seekable stdio stream, each function
 * returning the bytes it added. An element is opened by writing its tag with a placeholder count,
 * the array helpers then write its content, and closing it seeks back to patch the count and pads
 * the element to 8 bytes. mat_element_scope ties that close to a scope. mat_matrix_write_utf8
 * writes flags, dimensions, an empty name and the text inside one such element, so nested elements
 * must close innermost first.
 */
#include "engine/writers/mat/mat_elements.h"

#include "support/core/exact_io.h"
#include "support/core/file_position.h"
#include "support/core/string_view_helpers.h"
#include "support/core/utf8.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vxfr {

namespace {

constexpr unsigned char zeros[8] = {};
// Stands in until the element is closed: a file cut short shows an impossible size, not a plausible one.
constexpr std::uint32_t placeholder_count = 0x80000000u;

void write_word(std::FILE* stream, std::uint32_t word) { write_exact(&word, sizeof word, 1, stream); }

void write_words(std::FILE* stream, std::uint32_t type, std::uint32_t first, std::uint32_t second) {
    // The second word, 8, counts the two data words, so a flags or dimensions subelement is always
    // exactly 16 bytes.
    const std::uint32_t words[4] = {type, 8, first, second};
    write_exact(words, sizeof words, 1, stream);
}

// Elements start on 8-byte boundaries; the count in the tag leaves this padding out.
std::uint32_t padding_to_8(std::uint64_t size) { return static_cast<std::uint32_t>((8 - size % 8) % 8); }

}  // namespace

mat_header mat_header_new(std::string_view text) {
    static constexpr std::string_view magic = "MATLAB 5.0 MAT-file\n";
    mat_header header;
    auto* out = header.bytes.data();
    std::copy(magic.begin(), magic.end(), out);
    // Text beyond 96 bytes is dropped; shorter text leaves the rest of the zero-initialised header
    // as zeros.
    const std::string_view description = text.substr(0, std::min(text.size(), mat_header_text_size));
    std::copy(description.begin(), description.end(), out + magic.size());
    // Subsystem data offset (116..123) stays 0; version 0x0100, then the endian indicator.
    out[124] = 0x00;
    out[125] = 0x01;
    out[126] = 'I';
    out[127] = 'M';
    return header;
}

void mat_header_write(std::FILE* stream, const mat_header& header) {
    write_exact(header.bytes.data(), header.bytes.size(), 1, stream);
}

std::uint64_t mat_element_open(std::FILE* stream, std::uint32_t type) {
    write_word(stream, type);
    // Taken after the type word, so it is the offset of the count word that mat_element_close
    // patches.
    const std::uint64_t position = vx_ftell(stream);
    write_word(stream, placeholder_count);
    return position;
}

std::uint64_t mat_element_close(std::FILE* stream, std::uint64_t position) {
    const std::uint64_t end = vx_ftell(stream);
    // The count leaves out the count word itself: with position 100 and end 124, the content is 20
    // bytes.
    const auto count = static_cast<std::uint32_t>(end - position - 4);
    vx_fseek(stream, static_cast<std::int64_t>(position), SEEK_SET);
    write_word(stream, count);
    vx_fseek(stream, static_cast<std::int64_t>(end), SEEK_SET);
    // A count of 20 needs 4 zero bytes; the 8 returned covers the tag, since the content was
    // counted by the code that wrote it.
    const std::uint32_t padding = padding_to_8(count);
    write_exact(zeros, 1, padding, stream);
    return 8 + padding;
}

std::uint64_t mat_array_write(std::FILE* stream, std::uint32_t type, std::uint32_t size, const void* data) {
    // Sizes 0 to 4 use the packed form, with the size in the upper 16 bits and the type in the
    // lower. For example, 3 bytes of int8 give the tag 0x00030001, and the element is always 8
    // bytes.
    if (size < 5) {
        // Small data element: type and count share one word, the data fills the second.
        unsigned char element[8] = {};
        const std::uint32_t tag = (size << 16) | (type & 0xFFFFu);
        std::memcpy(element, &tag, sizeof tag);
        if (size > 0) std::memcpy(element + 4, data, size);
        write_exact(element, sizeof element, 1, stream);
        return 8;
    }
    const std::uint32_t tag[2] = {type, size};
    write_exact(tag, sizeof tag, 1, stream);
    write_exact(data, 1, size, stream);
    const std::uint32_t padding = padding_to_8(size);
    write_exact(zeros, 1, padding, stream);
    return 8 + std::uint64_t{size} + padding;
}

std::uint64_t mat_array_write_flags(std::FILE* stream, std::uint32_t array_class) {
    write_words(stream, mat_type_uint32, array_class, 0);
    return 16;
}

std::uint64_t mat_array_write_dims1(std::FILE* stream, std::uint32_t n) { return mat_array_write_dims2(stream, 1, n); }

std::uint64_t mat_array_write_dims2(std::FILE* stream, std::uint32_t rows, std::uint32_t columns) {
    write_words(stream, mat_type_int32, rows, columns);
    return 16;
}

std::uint64_t mat_array_write_name(std::FILE* stream, std::string_view name) {
    return mat_array_write(stream, mat_type_int8, static_cast<std::uint32_t>(name.size()), name.data());
}

std::uint64_t mat_array_write_utf8(std::FILE* stream, std::string_view text) {
    return mat_array_write(stream, mat_type_utf8, static_cast<std::uint32_t>(text.size()), text.data());
}

std::uint64_t mat_matrix_write_utf8(std::FILE* stream, std::string_view text) {
    mat_element_scope element(stream, mat_type_matrix);
    std::uint64_t total = mat_array_write_flags(stream, mat_class_char);
    if (string_view_is_ascii(text)) {
        // For ASCII, bytes and characters are equal in number, so the dimension n matches the
        // UTF-8 data exactly.
        total += mat_array_write_dims1(stream, static_cast<std::uint32_t>(text.size()));
        total += mat_array_write_name(stream, {});
        total += mat_array_write_utf8(stream, text);
        return total + element.close();
    }
    const std::u32string points = vx::code_points(vx::well_formed_utf8(text));
    total += mat_array_write_dims1(stream, static_cast<std::uint32_t>(points.size()));
    total += mat_array_write_name(stream, {});
    // When every point fits in one UTF-16 unit, the unit count equals n. Otherwise UTF-32 keeps
    // one unit per character, so the count still equals n.
    if (std::all_of(points.begin(), points.end(), [](char32_t point) { return point < 0x10000; })) {
        // Every point is below 0x10000 here, so each one narrows to char16_t without change.
        const std::u16string units(points.begin(), points.end());
        total += mat_array_write(stream, mat_type_utf16, static_cast<std::uint32_t>(units.size() * sizeof(char16_t)),
                                 units.data());
    } else {
        total += mat_array_write(stream, mat_type_utf32, static_cast<std::uint32_t>(points.size() * sizeof(char32_t)),
                                 points.data());
    }
    return total + element.close();
}

mat_element_scope::mat_element_scope(std::FILE* stream, std::uint32_t type)
    : stream_(stream), position_(mat_element_open(stream, type)) {}

mat_element_scope::~mat_element_scope() {
    if (!open_) return;
    // A destructor that lets an exception escape during unwinding ends the program, so a failure
    // while closing is swallowed.
    try {
        mat_element_close(stream_, position_);
    } catch (...) {
        // Already unwinding from a failed write; the stream is as good as it gets.
    }
}

std::uint64_t mat_element_scope::close() {
    // Later calls return 0, so a total that adds close() more than once is not counted twice.
    if (!open_) return 0;
    open_ = false;
    return mat_element_close(stream_, position_);
}

}  // namespace vxfr
