/*
 * Checks the exact bytes written by the MAT level 5 element functions. Each case writes to a
 * temporary file through write_with, which returns the file's bytes together with the count the
 * function reported. Expected bytes are built from little-endian words, zero padding, code units,
 * and char_array, which assembles a whole character array. The cases cover small and ordinary
 * elements, the 128-byte header, counts patched by open and close, the choice of UTF-8, UTF-16 or
 * UTF-32 for text, and scopes that close elements as an exception unwinds.
 */
#include "engine/writers/mat/mat_elements.h"
#include "support/core/owned_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vxfr {
namespace {

struct written {
    std::string bytes;
    // Compared with the size of `bytes` wherever a write function's count must match what it
    // wrote.
    std::uint64_t reported = 0;
};

// Runs `write` on an empty temporary file; returns the file's bytes and what `write` returned.
written write_with(const std::function<std::uint64_t(std::FILE*)>& write) {
    vx::owned_file file(std::tmpfile());
    if (!file) throw std::runtime_error("tmpfile failed");
    written result;
    result.reported = write(file.get());
    // Flushes and rewinds so the reads start at byte 0 and see every byte written.
    std::fflush(file.get());
    std::rewind(file.get());
    char buffer[4096];
    // Reads 4096 bytes at a time until fread returns 0.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        result.bytes.append(buffer, got);
    return result;
}

// Little-endian 32-bit words, the byte order the files declare with "IM".
std::string words(std::initializer_list<std::uint32_t> values) {
    std::string bytes;
    for (std::uint32_t v : values) {
        // Emits the low byte first, so 0x00040001 becomes 01 00 04 00.
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((v >> shift) & 0xFF);
    }
    return bytes;
}

std::string zeros(std::size_t n) { return std::string(n, '\0'); }

struct element_case {
    const char* label;
    std::function<std::uint64_t(std::FILE*)> write;
    std::string expected;
};

// Data of four bytes or fewer goes into a small element: one word with the byte count in its upper
// 16 bits and the type in its lower 16, then the data padded to 4. Larger data gets two words,
// type then count, with padding to a multiple of 8. For example, "abcde" becomes {1, 5}, 5 bytes
// and 3 zeros, 16 bytes in all.
TEST(MatElements, WritesTagsDataAndPadding) {
    // Lives outside the lambdas and is captured by reference, because mat_array_write is given its
    // address.
    const std::int32_t sixteen = 16;
    // clang-format off
    const element_case cases[] = {
        {"\"tarn\" is one small element", [](std::FILE* f) { return mat_array_write_name(f, "tarn"); },
         words({0x00040001}) + "tarn"},
        {"empty name: the type word and four zero bytes", [](std::FILE* f) { return mat_array_write_name(f, ""); },
         words({0x00000001}) + zeros(4)},
        {"three bytes are padded to four", [](std::FILE* f) { return mat_array_write_name(f, "abc"); },
         words({0x00030001}) + "abc" + zeros(1)},
        {"five bytes take an ordinary element padded to 8",
         [](std::FILE* f) { return mat_array_write_name(f, "abcde"); }, words({1, 5}) + "abcde" + zeros(3)},
        {"eight bytes need no padding", [](std::FILE* f) { return mat_array_write_name(f, "abcdefgh"); },
         words({1, 8}) + "abcdefgh"},
        {"nine bytes are padded to sixteen", [](std::FILE* f) { return mat_array_write_name(f, "abcdefghi"); },
         words({1, 9}) + "abcdefghi" + zeros(7)},
        {"UTF-8 text of three bytes is small", [](std::FILE* f) { return mat_array_write_utf8(f, "\xC2\xB0" "C"); },
         words({0x00030010}) + "\xC2\xB0" "C" + zeros(1)},
        {"a 32-bit value is small",
         [&sixteen](std::FILE* f) { return mat_array_write(f, mat_type_int32, 4, &sixteen); },
         words({0x00040005, 16})},
        {"flags: class and a zero word", [](std::FILE* f) { return mat_array_write_flags(f, mat_class_struct); },
         words({6, 8, 2, 0})},
        {"one-dimensional size is 1 x n", [](std::FILE* f) { return mat_array_write_dims1(f, 7); },
         words({5, 8, 1, 7})},
        {"two-dimensional size", [](std::FILE* f) { return mat_array_write_dims2(f, 3, 4); },
         words({5, 8, 3, 4})},
    };
    // clang-format on
    for (const element_case& c : cases) {
        SCOPED_TRACE(c.label);
        const written out = write_with(c.write);
        EXPECT_EQ(out.bytes, c.expected);
        EXPECT_EQ(out.reported, out.bytes.size());
    }
}

struct header_case {
    const char* label;
    std::string text;
    std::string description;  // what the 96-byte field must start with; the rest is zero
};

TEST(MatElements, HeaderHoldsTheFirst96BytesOfTheTextThenZeros) {
    const header_case cases[] = {
        {"empty text leaves zeros", "", ""},
        {"short text is followed by zeros, not spaces", "% run 7", "% run 7"},
        {"exactly 96 bytes", std::string(96, 'x'), std::string(96, 'x')},
        {"longer text is cut at 96 bytes", std::string(95, 'a') + "bcdef", std::string(95, 'a') + "b"},
    };
    for (const header_case& c : cases) {
        SCOPED_TRACE(c.label);
        // The header text is 20 bytes and the field is 96, giving 116. Eight zeros, two bytes and
        // "IM" bring the total to 128. In the last case, the 100-byte text keeps 95 'a' and the
        // "b".
        const std::string expected = "MATLAB 5.0 MAT-file\n" + c.description + zeros(96 - c.description.size()) +
                                     zeros(8) + std::string("\x00\x01", 2) + "IM";
        const written out = write_with([&c](std::FILE* f) {
            mat_header_write(f, mat_header_new(c.text));
            // The header functions return no count, so 0 is returned and left unchecked.
            return std::uint64_t{0};
        });
        EXPECT_EQ(out.bytes, expected);
    }
}

TEST(MatElements, ClosingPatchesTheCountAndPadsTo8) {
    // Covers empty content, sizes on either side of a multiple of 8, and two exact multiples.
    const std::size_t content_sizes[] = {0, 1, 7, 8, 9, 16};
    for (std::size_t size : content_sizes) {
        SCOPED_TRACE(size);
        // For example, size 9 gives (8 - 1) % 8 = 7, and size 8 gives (8 - 0) % 8 = 0.
        const std::size_t padding = (8 - size % 8) % 8;
        const written out = write_with([size](std::FILE* f) {
            const std::uint64_t position = mat_element_open(f, mat_type_matrix);
            // The content bypasses the element functions, so only the tag and the padding come
            // from open and close.
            std::fwrite(std::string(size, 'c').data(), 1, size, f);
            return mat_element_close(f, position);
        });
        EXPECT_EQ(out.bytes, words({14, static_cast<std::uint32_t>(size)}) + std::string(size, 'c') + zeros(padding));
        // Close reports the 8-byte tag and the padding, not the content. Size 9 reports 15.
        EXPECT_EQ(out.reported, 8 + padding);
    }
}

struct char_array_case {
    const char* label;
    std::string text;
    std::uint32_t type;  // of the data element: UTF-8, UTF-16 or UTF-32
    std::uint32_t characters;
    std::string data;  // the bytes stored
};

// Code units in the files' byte order, each `width` bytes wide.
std::string units(std::u32string_view points, int width) {
    std::string bytes;
    for (char32_t point : points) {
        // Low byte first; each point must fit in `width` bytes.
        for (int k = 0; k < width; ++k) bytes += static_cast<char>((point >> (8 * k)) & 0xFF);
    }
    return bytes;
}

// A complete 1 x n character array holding `data` in an element of `type`.
std::string char_array(std::uint32_t type, std::uint32_t characters, const std::string& data) {
    std::string data_element;
    if (data.size() <= 4) {
        // Four bytes or fewer: count and type share one word, and the data is padded to 4.
        data_element = words({static_cast<std::uint32_t>(data.size() << 16 | type)}) + data + zeros(4 - data.size());
    } else {
        data_element = words({type, static_cast<std::uint32_t>(data.size())}) + data + zeros((8 - data.size() % 8) % 8);
    }
    // The flags carry class word 4, the size is 1 x characters, and {1, 0} is an empty name, the
    // same bytes the empty-name case expects from mat_array_write_name.
    const std::string content = words({6, 8, 4, 0}) + words({5, 8, 1, characters}) + words({1, 0}) + data_element;
    // The outer tag's type is 14, and its count is the content's size with no padding after it,
    // since every inner element is already a multiple of 8.
    return words({14, static_cast<std::uint32_t>(content.size())}) + content;
}

// The second dimension counts characters, and the data element holds exactly that many code
// units: bytes of ASCII, UTF-16 units of other text, UTF-32 units once a character lies beyond
// U+FFFF. Ill-formed input is stored with U+FFFD for each maximal ill-formed subsequence.
TEST(MatElements, CharacterArrayCountsCodePoints) {
    constexpr std::uint32_t utf8 = 16;
    constexpr std::uint32_t utf16 = 17;
    constexpr std::uint32_t utf32 = 18;
    // clang-format off
    const char_array_case cases[] = {
        {"empty", "", utf8, 0, ""},
        {"ASCII counts bytes", "ab", utf8, 2, "ab"},
        {"ASCII past the small element", "version 4.0.0", utf8, 13, "version 4.0.0"},
        {"control characters are ASCII", "a\r\n\x7F", utf8, 4, "a\r\n\x7F"},
        {"degree sign", "\xC2\xB0" "C", utf16, 2, units(U"\u00B0C", 2)},
        {"micro and degree", "\xC2\xB5V/\xC2\xB0" "C", utf16, 5, units(U"\u00B5V/\u00B0C", 2)},
        {"em dash among ASCII", "a \xE2\x80\x94 b", utf16, 5, units(U"a \u2014 b", 2)},
        {"three-byte character", "\xE2\x84\xA6", utf16, 1, units(U"\u2126", 2)},
        {"last character of 16 bits", "\xEF\xBF\xBF", utf16, 1, units(U"\uFFFF", 2)},
        {"four-byte character", "\xF0\x9D\x84\x9E", utf32, 1, units(U"\U0001D11E", 4)},
        {"four-byte character among others", "\xC2\xB0 \xF0\x9D\x84\x9E!", utf32, 4, units(U"\u00B0 \U0001D11E!", 4)},
        {"last code point", "\xF4\x8F\xBF\xBF", utf32, 1, units(U"\U0010FFFF", 4)},
        {"stray continuation byte", "a\x80" "b", utf16, 3, units(U"a\uFFFDb", 2)},
        {"invalid lead byte", "\xFF", utf16, 1, units(U"\uFFFD", 2)},
        {"sequence cut short by the end", "a\xE2\x82", utf16, 2, units(U"a\uFFFD", 2)},
        {"sequence cut short by ASCII", "\xE2\x82z", utf16, 2, units(U"\uFFFDz", 2)},
        {"overlong form", "\xC0\xAF", utf16, 2, units(U"\uFFFD\uFFFD", 2)},
        {"surrogate", "\xED\xA0\x80", utf16, 3, units(U"\uFFFD\uFFFD\uFFFD", 2)},
        {"above U+10FFFF", "\xF4\x90\x80\x80", utf16, 4, units(U"\uFFFD\uFFFD\uFFFD\uFFFD", 2)},
    };
    // clang-format on
    for (const char_array_case& c : cases) {
        SCOPED_TRACE(c.label);
        // For example, the surrogate case yields three U+FFFD units, one per byte, and the data
        // switches to UTF-32 only when a character lies beyond U+FFFF.
        const written out = write_with([&c](std::FILE* f) { return mat_matrix_write_utf8(f, c.text); });
        EXPECT_EQ(out.bytes, char_array(c.type, c.characters, c.data));
        EXPECT_EQ(out.reported, out.bytes.size());
    }
}

// A failure inside an element must not leave the placeholder count behind: the scopes patch
// every element still open as the exception leaves, innermost first.
TEST(MatElements, ScopesPatchOpenElementsWhenAFailureLeaves) {
    // Both paths must leave the same bytes in the file.
    const bool failures[] = {false, true};
    for (bool fail : failures) {
        SCOPED_TRACE(fail ? "unwound by an exception" : "closed normally");
        const written out = write_with([fail](std::FILE* f) {
            std::uint64_t total = 0;
            try {
                // Outer is opened before inner, so on unwinding inner's destructor patches its
                // count first.
                mat_element_scope outer(f, mat_type_matrix);
                total += mat_array_write_name(f, "abc");
                mat_element_scope inner(f, mat_type_double);
                std::fwrite("12345", 1, 5, f);
                // When this throws, neither close() runs, and the scopes' destructors patch both
                // counts; `total` then only matters in the normal path.
                if (fail) throw std::runtime_error("write failed");
                total += inner.close();
                total += outer.close();
            } catch (const std::runtime_error&) {
            }
            return total;
        });
        // outer: name (8), inner tag (8), 5 bytes, 3 bytes of padding.
        const std::string expected =
            words({14, 24}) + words({0x00030001}) + "abc" + zeros(1) + words({9, 5}) + "12345" + zeros(3);
        // The inner count is 5, the content alone. The outer count of 24 includes inner's 3 bytes
        // of padding.
        EXPECT_EQ(out.bytes, expected);
    }
}

}  // namespace
}  // namespace vxfr
