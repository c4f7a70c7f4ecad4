#include "tests/engine/added_format.h"

#include "engine/writers/csv/csv_writer.h"
#include "engine/writers/stdio_writer.h"
#include "support/core/error.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace vxfr::testing {

namespace {

// All a new format brings besides its row: a writer and its entry.
class tally_writer : public vx_to_something_s_stdfile {
protected:
    void write_header() override {}
    // Never more than one row: the lines it writes differ in length.
    void write_rows(const double*, std::size_t) override {
        const std::string line = std::to_string(latest_record()) + "\n";
        if (std::fputs(line.c_str(), file) == EOF) throw exception(error::platform, "fputs failed");
        count_written(line.size());
    }
    void write_footer() override {}
};

}  // namespace

conversion_report vx_to_tally(std::FILE* input, conversion_settings settings) {
    return run_writer<tally_writer>(input, std::move(settings));
}

}  // namespace vxfr::testing

namespace vxfr {

// Takes the place of the product's table, whose object the linker then leaves out. The name
// differs from the extension so that a caller taking one for the other shows.
std::span<const output_format> output_formats() {
    static constexpr std::array<output_format, 2> table{{
        {DEVezoVerurizurFormatCSV, "DEVezoVerurizurFormatCSV", "csv", "csv", vxfr::vx_to_csv, "CSV",
         format_option::csv_dialect | format_option::standard_output, 2 << 20},
        {vxfr::testing::tally_format, "DEVezoVerurizurFormatTally", "tally", "tly", vxfr::testing::vx_to_tally,
         "record-number tally", static_cast<unsigned>(format_option::standard_output), 1 << 20},
    }};
    return table;
}

}  // namespace vxfr
