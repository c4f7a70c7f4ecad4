#include "engine/conversion/conversion_report.h"

#include <gtest/gtest.h>

#include <string>

namespace vxfr::testing {
namespace {

// A warning for data that ended early or for no row written, and for nothing else; its text
// leads with the early end and, without rows, says why there are none.
TEST(ConversionReport, WarnsOfAnEarlyEndAndOfNoRows) {
    const data_end whole{};
    const data_end slice_end{data_end::kind::slice, 100, std::nullopt, 0, {}, 0};
    const data_end cut{data_end::kind::cut_in_chunk, 5640, 5648, 0, {}, 0};
    const data_end file_limit{data_end::kind::file_limit, 300, std::nullopt, 0, {}, 2};
    struct row {
        const char* label;
        data_end end;
        std::uint64_t rows;
        std::string no_rows;
        bool warns;
        std::string text;
    };
    // clang-format off
    const row rows[] = {
        {"whole", whole, 240, "", false, ""},
        {"the slice asked for ended it", slice_end, 3, "", false, ""},
        {"cut", cut, 240, "", true, "the file ends inside a chunk at byte 5640 of 5648; 240 rows written"},
        {"the file limit", file_limit, 4, "", true,
         "stopped after 2 output files (--max-output-files); the rest of the recording was not converted; "
         "4 rows written"},
        {"no rows", whole, 0, "the recording holds no rows", true, "no rows written: the recording holds no rows"},
        {"no rows in the slice", slice_end, 0, "the slice 5: selects none of the recording's 3 rows", true,
         "no rows written: the slice 5: selects none of the recording's 3 rows"},
        {"cut and no rows", cut, 0, "the data ends before the first row", true,
         "the file ends inside a chunk at byte 5640 of 5648; no rows written: the data ends before the first row"},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        conversion_report report;
        report.end = r.end;
        report.rows = r.rows;
        report.no_rows = r.no_rows;
        EXPECT_EQ(calls_for_warning(report), r.warns);
        EXPECT_EQ(warning_text(report), r.text);
    }
}

}  // namespace
}  // namespace vxfr::testing
