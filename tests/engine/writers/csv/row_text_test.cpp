// Text on its way to a file keeps its order whether it is written as blocks fill or kept to be
// written later, across many blocks and past a value longer than a block.

#include "engine/writers/csv/row_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace vxfr {
namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string contents(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
    return text;
}

TEST(RowText, KeepsOrderAcrossBlocksAndValuesLongerThanABlock) {
    for (const bool to_file : {true, false}) {
        SCOPED_TRACE(to_file ? "written as blocks fill" : "kept until written out");
        const std::unique_ptr<std::FILE, file_closer> file(std::tmpfile());
        ASSERT_NE(file, nullptr);
        std::FILE* const stream = file.get();
        row_text text(to_file ? &stream : nullptr);
        std::string expected;
        const auto add_values = [&](int from, int to) {
            for (int i = from; i < to; ++i) {
                if (text.full()) text.make_room();
                const std::string value = std::to_string(i);
                std::memcpy(text.end(), value.data(), value.size());
                text.advance(value.size());
                text.put_short(", ");
                expected += value + ", ";
            }
        };
        add_values(0, 300000);
        const std::string long_value(3 * row_text::block_bytes + 17, 'x');
        text.put(long_value);
        expected += long_value;
        add_values(300000, 400000);

        // Blocks already went to the file, or nothing did.
        std::fflush(stream);
        if (to_file) {
            EXPECT_GT(std::ftell(stream), 0);
        } else {
            EXPECT_EQ(std::ftell(stream), 0);
        }
        text.write_out(stream);
        EXPECT_EQ(text.used(), 0u);
        const std::string written = contents(stream);
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

}  // namespace
}  // namespace vxfr
