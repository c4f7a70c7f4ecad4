#include "support/core/large_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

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

}  // namespace
}  // namespace vx
