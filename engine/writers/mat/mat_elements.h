#pragma once
// Pieces of a Level 5 MAT-file written straight into a stdio stream: the 128-byte file header,
// data elements with their 8-byte tags and 8-byte alignment, and the subelements of an array.
// Every writing function returns the bytes it added to the file. Numbers go out in the machine's
// byte order, which the header declares as "IM" (little-endian).

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace vxfr {

// Data types of the element tags.
enum mat_type : std::uint32_t {
    mat_type_int8 = 1,
    mat_type_int32 = 5,
    mat_type_uint32 = 6,
    mat_type_double = 9,
    mat_type_matrix = 14,
    mat_type_utf8 = 16,
    mat_type_utf16 = 17,
    mat_type_utf32 = 18,
};

// Array classes, the low byte of the first flags word.
enum mat_class : std::uint32_t {
    mat_class_cell = 1,
    mat_class_struct = 2,
    mat_class_char = 4,
    mat_class_double = 6,
};

inline constexpr std::size_t mat_header_size = 128;
inline constexpr std::size_t mat_header_text_size = 96;

struct mat_header {
    std::array<unsigned char, mat_header_size> bytes{};
};

// The file header; its descriptive text is the first 96 bytes of `text`, zero-filled after.
mat_header mat_header_new(std::string_view text);
void mat_header_write(std::FILE* stream, const mat_header& header);

// Writes a tag with a placeholder count; returns the position of the count word.
std::uint64_t mat_element_open(std::FILE* stream, std::uint32_t type);
// Patches the count at `position` and pads the element to 8 bytes; returns 8 + the padding
// (the content was counted by whoever wrote it).
std::uint64_t mat_element_close(std::FILE* stream, std::uint64_t position);

std::uint64_t mat_array_write(std::FILE* stream, std::uint32_t type, std::uint32_t size, const void* data);
std::uint64_t mat_array_write_flags(std::FILE* stream, std::uint32_t array_class);
std::uint64_t mat_array_write_dims1(std::FILE* stream, std::uint32_t n);
std::uint64_t mat_array_write_dims2(std::FILE* stream, std::uint32_t rows, std::uint32_t columns);
std::uint64_t mat_array_write_name(std::FILE* stream, std::string_view name);
std::uint64_t mat_array_write_utf8(std::FILE* stream, std::string_view text);

// A complete 1 x n character array of UTF-8 text, n being its number of characters. ASCII text is
// stored byte for byte as UTF-8 data. Other text is stored as UTF-16, or as UTF-32 when it holds a
// character beyond U+FFFF: Octave takes n code units of any of them (n bytes of UTF-8 would cut
// the text short), and SciPy refuses a file whose UTF-16 holds more units than n characters.
// Each maximal ill-formed subsequence of the UTF-8 becomes U+FFFD.
std::uint64_t mat_matrix_write_utf8(std::FILE* stream, std::string_view text);

// An element opened on construction whose size is patched by close(), or, should an exception
// leave first, by the destructor, so that the bytes already written still form closed elements.
class mat_element_scope {
public:
    mat_element_scope(std::FILE* stream, std::uint32_t type);
    ~mat_element_scope();
    mat_element_scope(const mat_element_scope&) = delete;
    mat_element_scope& operator=(const mat_element_scope&) = delete;

    // As mat_element_close; only the first call writes.
    std::uint64_t close();

private:
    std::FILE* stream_;
    std::uint64_t position_;
    bool open_ = true;
};

}  // namespace vxfr
