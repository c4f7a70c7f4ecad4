#include "support/core/large_block.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace vx {
namespace {

// Every byte asked for is there to write (the sanitizer builds check the bounds), with the
// alignment promised; blocks of a huge page and more start on a huge page.
TEST(LargeBlockTest, SizesAroundAHugePage) {
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    for (const std::size_t bytes :
         {std::size_t{0}, std::size_t{1}, std::size_t{4096}, huge_page - 1, huge_page, huge_page + 1, 3 * huge_page}) {
        SCOPED_TRACE(bytes);
        const large_block<unsigned char> block = make_large_block<unsigned char>(bytes);
        ASSERT_NE(block.get(), nullptr);
        const auto address = reinterpret_cast<std::uintptr_t>(block.get());
        EXPECT_EQ(address % 64, 0u);
        if (bytes >= huge_page) {
            EXPECT_EQ(address % huge_page, 0u);
        }
        std::memset(block.get(), 0xA5, bytes);
        if (bytes > 0) {
            EXPECT_EQ(block[bytes - 1], 0xA5);
        }
    }
}

// A size whose rounding up to whole huge pages would wrap around fails as an allocation does.
TEST(LargeBlockTest, SizeThatCannotBeRoundedUpThrows) {
    EXPECT_THROW((void)allocate_large_block(std::numeric_limits<std::size_t>::max() - 1), std::bad_alloc);
}

// Every double arrives bit for bit, NaN payloads and signed zeros too, whatever the alignment of
// the destination and the count; the doubles either side are left alone.
TEST(LargeBlockTest, StreamCopyCopiesBitsExactly) {
    struct copy_case {
        std::size_t offset;  // doubles past a 64-byte boundary
        std::size_t count;
    };
    const copy_case cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1},  {0, 2},   {1, 2},
                               {0, 3}, {1, 3}, {1, 4}, {0, 17}, {1, 1001}};
    constexpr double guard = 12345.5;
    for (const copy_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", count " << c.count);
        std::vector<double> from(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const std::uint64_t kinds[] = {0x7FF8'0000'0000'1234, 0x8000'0000'0000'0000, 0xFFF0'0000'0000'0001};
            from[i] = i % 4 == 3 ? std::bit_cast<double>(kinds[i / 4 % 3]) : 0.25 * static_cast<double>(i) - 7;
        }
        const large_block<double> block = make_large_block<double>(c.count + 2 + c.offset);
        for (std::size_t i = 0; i < c.count + 2 + c.offset; ++i) block[i] = guard;
        stream_copy(block.get() + 1 + c.offset, from.data(), c.count);
        EXPECT_EQ(block[c.offset], guard);
        EXPECT_EQ(block[c.offset + 1 + c.count], guard);
        // memcmp may not be given the null data of an empty vector, even for no bytes.
        if (c.count != 0) {
            EXPECT_EQ(std::memcmp(block.get() + 1 + c.offset, from.data(), c.count * sizeof(double)), 0);
        }
    }
}

// Faulting the pages in ahead changes no byte: neither those written before it starts nor those
// written while it runs, on a block of any size and start.
TEST(LargeBlockTest, PagesAheadLeaveContentsAlone) {
    struct fault_case {
        std::size_t offset;  // bytes past the block's start
        std::size_t bytes;
    };
    constexpr std::size_t huge_page = std::size_t{2} << 20;
    const fault_case cases[] = {{0, 0}, {0, 1}, {5, 4096}, {0, huge_page}, {3, 3 * huge_page + 77}, {0, 40 << 20}};
    for (const fault_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", bytes " << c.bytes);
        const large_block<unsigned char> block = make_large_block<unsigned char>(c.offset + c.bytes);
        unsigned char* const start = block.get() + c.offset;
        const std::size_t before = c.bytes / 3;
        for (std::size_t i = 0; i < before; ++i) start[i] = static_cast<unsigned char>(i * 7 + 1);
        {
            const pages_ahead faulting(start, c.bytes);
            for (std::size_t i = before; i < c.bytes; ++i) start[i] = static_cast<unsigned char>(i * 7 + 1);
        }
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < c.bytes; ++i) wrong += start[i] != static_cast<unsigned char>(i * 7 + 1) ? 1 : 0;
        EXPECT_EQ(wrong, 0u);
    }
}

}  // namespace
}  // namespace vx
