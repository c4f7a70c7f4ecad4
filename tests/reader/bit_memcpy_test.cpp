#include "reader/bit_memcpy.h"

#include "tests/reader/bit_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using vxfr::bit_memcpy;
using vxfr::to_bit_ptr;
using vxfr::test::copy_bits_one_by_one;
using vxfr::test::fill_random;

using Bytes = std::vector<std::uint8_t>;

std::size_t bytes_for(std::uint64_t first_bit, std::uint64_t n) { return (first_bit + n + 7) / 8; }

// A heap block of exactly the given bytes, so that AddressSanitizer flags any access past
// either end.
std::unique_ptr<std::uint8_t[]> exact_block(const Bytes& bytes) {
    auto block = std::make_unique<std::uint8_t[]>(bytes.size());
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

Bytes contents(const std::uint8_t* p, std::size_t n) { return Bytes(p, p + n); }

enum class Fill { zeros, ones, random };

Bytes filled(std::size_t n, Fill fill, std::uint32_t seed) {
    Bytes bytes(n, fill == Fill::ones ? 0xFF : 0x00);
    if (fill == Fill::random) fill_random(bytes.data(), n, seed);
    return bytes;
}

struct CopyCase {
    std::uint64_t n;
    unsigned src_offset;
    unsigned dst_offset;
    std::size_t guard;  // bytes around the destination range
    Fill src_fill;
    Fill dst_fill;
    std::uint32_t seed;
};

// Copies between blocks of exactly the bytes the case needs and compares the whole destination
// block, guard bytes and the bits beside the range included, with the bit-at-a-time copy.
void expect_matches_bit_by_bit(const CopyCase& c) {
    const Bytes src_bytes = filled(bytes_for(c.src_offset, c.n), c.src_fill, c.seed);
    const Bytes dst_bytes = filled(c.guard + bytes_for(c.dst_offset, c.n) + c.guard, c.dst_fill, c.seed + 1);
    const std::uint64_t dst_first = c.guard * 8 + c.dst_offset;
    Bytes expected = dst_bytes;
    copy_bits_one_by_one(expected.data(), dst_first, src_bytes.data(), c.src_offset, c.n);

    auto src = exact_block(src_bytes);
    auto dst = exact_block(dst_bytes);
    const vxfr::bit_ptr dst_ptr = to_bit_ptr(dst.get()) + static_cast<vxfr::bit_ptr>(dst_first);
    EXPECT_EQ(bit_memcpy(dst_ptr, to_bit_ptr(src.get()) + c.src_offset, c.n), dst_ptr);
    EXPECT_EQ(contents(dst.get(), dst_bytes.size()), expected);
    EXPECT_EQ(contents(src.get(), src_bytes.size()), src_bytes);
}

TEST(BitMemcpy, MatchesBitByBitCopyAtEveryOffsetWithoutTouchingOutsideBytes) {
    static const std::uint64_t lengths[] = {
        0, 1, 7, 8, 9, 31, 32, 33, 57, 58, 63, 64, 65, 71, 127, 128, 129, 200, 1000,
    };
    // Opposite fills show a stray bit set or cleared next to the range; the random fill shows
    // bits taken from the wrong place.
    static const struct {
        const char* name;
        Fill src;
        Fill dst;
    } fills[] = {
        {"ones into zeros", Fill::ones, Fill::zeros},
        {"zeros into ones", Fill::zeros, Fill::ones},
        {"random", Fill::random, Fill::random},
    };
    // Without guard bytes the destination block ends where the range ends (for the sanitizer);
    // guard bytes around it show stray writes in any build.
    static const std::size_t guards[] = {0, 9};

    std::uint32_t seed = 1;
    for (std::size_t guard : guards)
        for (const auto& fill : fills)
            for (std::uint64_t n : lengths)
                for (unsigned src_offset = 0; src_offset < 8; ++src_offset)
                    for (unsigned dst_offset = 0; dst_offset < 8; ++dst_offset) {
                        SCOPED_TRACE(testing::Message()
                                     << fill.name << ", guard " << guard << ", n " << n << ", src offset " << src_offset
                                     << ", dst offset " << dst_offset);
                        seed += 2;
                        expect_matches_bit_by_bit({n, src_offset, dst_offset, guard, fill.src, fill.dst, seed});
                    }
}

TEST(BitMemcpy, TakesFieldsIntoZeroedIntegerLeastSignificantBitFirst) {
    static const struct {
        Bytes bytes;
        unsigned first_bit;
        unsigned width;
        std::uint64_t expected;
    } cases[] = {
        {{0xA5}, 0, 0, 0x0},
        {{0xA5}, 0, 4, 0x5},
        {{0xA5}, 4, 4, 0xA},
        {{0xF7}, 3, 1, 0x0},
        {{0xA5, 0x3C}, 4, 12, 0x3CA},
        {{0xA5, 0x3C}, 3, 13, 0x794},
        {{0x12, 0x34, 0x56}, 0, 24, 0x563412},
        {{0xFF, 0x00, 0xFF}, 5, 6, 0x7},
        {{0xFF, 0x00, 0xFF}, 11, 13, 0x1FE0},
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}, 0, 64, 0xF0DEBC9A78563412},
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11}, 1, 64, 0xF86F5E4D3C2B1A09},
        {{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7F}, 7, 64, 0xFE00000000000001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first bit " << c.first_bit << ", width " << c.width);
        auto src = exact_block(c.bytes);
        std::uint64_t value = 0;
        bit_memcpy(to_bit_ptr(&value), to_bit_ptr(src.get()) + c.first_bit, c.width);
        EXPECT_EQ(value, c.expected);
    }
}

// Moving the unread bits of a queue to the start of its block copies between ranges that share
// no bit but may share a byte.
TEST(BitMemcpy, CopiesDownOntoSharedBytesOfOneBlock) {
    static const struct {
        std::uint64_t dst;
        std::uint64_t src;
        std::uint64_t n;
    } cases[] = {
        {0, 1, 1}, {3, 9, 6}, {0, 13, 13}, {5, 70, 65}, {0, 70, 70}, {7, 135, 128}, {2, 203, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dst " << c.dst << ", src " << c.src << ", n " << c.n);
        const Bytes before = filled(bytes_for(c.src, c.n), Fill::random, static_cast<std::uint32_t>(c.src));
        Bytes expected = before;
        copy_bits_one_by_one(expected.data(), c.dst, before.data(), c.src, c.n);

        auto block = exact_block(before);
        const vxfr::bit_ptr base = to_bit_ptr(block.get());
        bit_memcpy(base + static_cast<vxfr::bit_ptr>(c.dst), base + static_cast<vxfr::bit_ptr>(c.src), c.n);
        EXPECT_EQ(contents(block.get(), before.size()), expected);
    }
}

}  // namespace
