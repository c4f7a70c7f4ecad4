// The fast decoding paths against the general one, over random headers and recordings: every
// row must carry the same bit patterns, whether read row by row or in blocks of rows.

#include "reader/reader_pull.h"
#include "support/core/error.h"
#include "tests/reader/random_recording.h"
#include "tests/reader/reader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

using bit_rows = std::vector<std::vector<std::uint64_t>>;

std::vector<std::uint64_t> bits_of(const double* values, std::size_t n) {
    std::vector<std::uint64_t> bits;
    for (std::size_t i = 0; i < n; ++i) bits.push_back(std::bit_cast<std::uint64_t>(values[i]));
    return bits;
}

std::vector<std::uint64_t> current_row(const Reader& reader) {
    std::vector<std::uint64_t> row;
    for (const Replacement& column : reader.outputs) row.push_back(std::bit_cast<std::uint64_t>(*column.value));
    return row;
}

struct decoded {
    bit_rows rows;
    std::string failure;  // what() of the exception that ended the rows, if any
};

decoded row_by_row(const std::string& bytes, DecodePlan::paths which) {
    decoded d;
    try {
        auto opened = open_reader(bytes);
        dynamic_cast<ReaderPull&>(*opened->reader).decode_with(which);
        while (opened->reader->return_record() != nullptr) d.rows.push_back(current_row(*opened->reader));
    } catch (const exception& e) {
        d.failure = e.what();
    }
    return d;
}

// Blocks of random sizes, now and then a single row by return_record, which must continue
// exactly where the block left the tables.
decoded in_blocks(const std::string& bytes, rng_t& rng) {
    decoded d;
    try {
        auto opened = open_reader(bytes);
        Reader& reader = *opened->reader;
        const std::size_t width = reader.outputs.size();
        std::vector<double> block;
        while (true) {
            if (chance(rng, 15)) {
                if (reader.return_record() == nullptr) break;
                d.rows.push_back(current_row(reader));
                continue;
            }
            const std::size_t wanted = 1 + pick(rng, 700);
            block.assign(wanted * width, -42.0);
            const std::size_t got = reader.return_rows(block.data(), wanted);
            for (std::size_t i = 0; i < got; ++i) d.rows.push_back(bits_of(block.data() + i * width, width));
            if (got < wanted) break;
        }
    } catch (const exception& e) {
        d.failure = e.what();
    }
    return d;
}

TEST(DecodePlanTest, FastPathsAndBlocksMatchTheGeneralPathBitForBit) {
    rng_t rng(20261216);
    std::size_t readable = 0;
    std::size_t rows = 0;
    std::size_t corrupt = 0;
    for (int n = 0; n < 400; ++n) {
        const generated g = random_recording(rng);
        const decoded reference = row_by_row(g.bytes, DecodePlan::paths::general_only);
        const decoded fast = row_by_row(g.bytes, DecodePlan::paths::fast);
        const decoded blocks = in_blocks(g.bytes, rng);
        SCOPED_TRACE("case " + std::to_string(n));
        EXPECT_EQ(fast.failure, reference.failure);
        EXPECT_EQ(fast.rows, reference.rows);
        EXPECT_EQ(blocks.failure, reference.failure);
        if (reference.failure.empty()) {
            EXPECT_EQ(blocks.rows, reference.rows);
        } else {
            // The rows of the call that raised are lost with it.
            ASSERT_LE(blocks.rows.size(), reference.rows.size());
            EXPECT_TRUE(std::equal(blocks.rows.begin(), blocks.rows.end(), reference.rows.begin()));
        }
        readable += reference.failure.empty();
        corrupt += g.corrupt && reference.failure.find("Input file corrupted") != std::string::npos;
        rows += reference.rows.size();
    }
    // The generator must mostly make usable recordings, or the comparison proves little.
    EXPECT_GT(readable, 300u);
    EXPECT_GT(corrupt, 0u);
    EXPECT_GT(rows, 20000u);
}

// A column's values, as the fast paths decode them, must all be among the values column_values()
// lists for it, or a table made of them would miss; a channel's table holds zeros until its first
// record, so +0 is let pass.
TEST(DecodePlanTest, ColumnValuesListEveryValueAColumnShows) {
    rng_t rng(27);
    std::size_t listed_columns = 0;
    std::size_t checked = 0;
    for (int n = 0; n < 400; ++n) {
        const generated g = random_recording(rng);
        SCOPED_TRACE("case " + std::to_string(n));
        try {
            auto opened = open_reader(g.bytes);
            Reader& reader = *opened->reader;
            std::vector<std::set<std::uint64_t>> listed(reader.outputs.size());
            for (std::size_t c = 0; c < listed.size(); ++c) {
                for (const double value : reader.column_values(c))
                    listed[c].insert(std::bit_cast<std::uint64_t>(value));
                ASSERT_LE(listed[c].size(), 65536u);
                listed_columns += !listed[c].empty();
            }
            while (reader.return_record() != nullptr) {
                const std::vector<std::uint64_t> row = current_row(reader);
                for (std::size_t c = 0; c < row.size(); ++c) {
                    if (listed[c].empty() || row[c] == 0) continue;
                    ++checked;
                    EXPECT_TRUE(listed[c].contains(row[c])) << "column " << c << ": " << std::bit_cast<double>(row[c]);
                }
            }
        } catch (const exception&) {
            // A corrupt record ends the rows; those before it were checked.
        }
    }
    EXPECT_GT(listed_columns, 100u);
    EXPECT_GT(checked, 10000u);
}

}  // namespace
}  // namespace vxfr::testing
