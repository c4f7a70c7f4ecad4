#include "engine/inspect/recording_survey.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vxfr {

namespace {

// Row n of the common table (from 0) at the absolute time the time column "T" gives it.
double absolute_time(const Reader::Header& header, std::uint64_t n) {
    return header.time_step * static_cast<double>(n) + header.time_offset + static_cast<double>(header.start_time);
}

}  // namespace

recording_survey survey_recording(Reader& reader, const vx_metrics& metrics, const survey_rows& each_block) {
    recording_survey survey;
    // Rows are pulled in blocks, the way a conversion decodes them, into a block that stays small.
    constexpr std::size_t block_values = 16384;
    const std::size_t width = std::max<std::size_t>(1, reader.column_count());
    const std::size_t block_rows = std::max<std::size_t>(1, block_values / width);
    std::vector<double> block(width * block_rows);
    // The first row alone, for its number: rows of one record each are not numbered one by one.
    if (reader.return_record() != nullptr) {
        const std::uint64_t first = reader.last_row_number() - 1;
        survey.first_time = absolute_time(reader.header, first);
        survey.rows = 1;
        bool going = true;
        if (each_block) {
            for (std::size_t j = 0; j < reader.column_count(); ++j) block[j] = *reader.outputs[j].value;
            going = each_block(block.data(), 1);
        }
        for (std::size_t got = block_rows; going && got == block_rows;) {
            got = reader.return_rows(block.data(), block_rows);
            survey.rows += got;
            if (each_block) going = each_block(block.data(), got);
        }
        const std::uint64_t last = reader.last_row_number() - 1;
        survey.last_time = absolute_time(reader.header, last);
        // To the microsecond, as the times are shown: the product carries the step's rounding.
        survey.duration = std::round(reader.header.time_step * static_cast<double>(last - first) * 1e6) / 1e6;
    }
    survey.input_bytes = metrics.bytes_read;
    if (metrics.file_size != 0) survey.input_size = metrics.file_size;
    survey.end = reader.how_data_ended();
    return survey;
}

}  // namespace vxfr
