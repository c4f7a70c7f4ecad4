#pragma once
// The reader of one recording: its header, its output columns and its value tables.

#include "reader/data_end.h"
#include "reader/metrics.h"
#include "reader/output_spec.h"
#include "reader/parsed.h"
#include "reader/value_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vxfr {

struct driver_progress;

// The read buffer to give a recording's stream with setvbuf before its first read. stdio's own is
// one file-system block, and a recording of small chunks then costs a system call per chunk:
// several times what decoding its records takes.
inline constexpr std::size_t input_buffer_bytes = std::size_t{1} << 18;

struct ChannelSpec {
    std::int64_t number = 0;
    double constant = 0.0;
    std::string record_spec;
    std::string processing_spec;
};

class Reader {
public:
    struct Header {
        std::uint8_t info_byte = 0;
        std::int64_t info_number = 0;
        double time_step = 0.0;
        std::int64_t start_time = 0;
        double time_offset = 0.0;
        std::vector<ChannelSpec> channels;
        std::string output_spec;
        std::string comment;
    };

    // Reads the preamble and the header of the recording; the stream stays the caller's.
    static std::unique_ptr<Reader> from(std::FILE* input, vx_metrics* metrics, driver_progress* driver);

    virtual ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The address of `tables` when a new row is ready, null once the data has ended.
    virtual ValueTable* const* return_record() = 0;
    // Up to max_rows rows, each the values of `outputs` in order, written one after another into
    // `rows`; fewer only when the data has ended. The tables then show the last row, as after
    // return_record(), and the two calls may take turns.
    virtual std::size_t return_rows(double* rows, std::size_t max_rows) = 0;
    // How many rows, up to max_rows, return_rows() can give without reading input or meeting a
    // corrupt record, each numbered one after the row before (common table, slot n) and each
    // decoding metrics->record_bytes. 0 where rows must come by return_record().
    virtual std::size_t buffered_rows(std::size_t max_rows) = 0;
    // How many rows the whole recording gives, row n being record set n, foreseen from how its
    // data is laid out without decoding it; nullopt where that cannot be foreseen. A recording
    // that turns out corrupt, or that changes while it is read, gives other counts.
    virtual std::optional<std::uint64_t> rows_in_recording() = 0;

    // Every value output column `column` can take, when it shows one value field of a channel
    // that is a fixed function of at most 16 bits of its record (DecodePlan::field_values); empty
    // for any other column: time and counts, a field of the common table, a wider field.
    virtual std::vector<double> column_values(std::size_t column) = 0;

    // How the data ended, once return_record() or return_rows() has said that it has; before, the
    // default, a whole file.
    const data_end& how_data_ended() const { return end_; }

    std::size_t column_count() const { return outputs.size(); }
    const std::string& header_text() const { return header.comment; }
    // The next row, column_count() values, into `row`; false once the data has ended.
    bool next_row(double* row) {
        if (return_record() == nullptr) return false;
        for (std::size_t j = 0; j < outputs.size(); ++j) row[j] = *outputs[j].value;
        return true;
    }
    // The record-set number of the last row given, from 1; 0 before the first.
    std::uint64_t last_row_number() const { return static_cast<std::uint64_t>(tables[common_table][slot_n]); }

    char version = 0;
    Header header;
    std::vector<Replacement> outputs;
    value_tables tables;
    bool per_channel_rows = false;

protected:
    Reader(vx_metrics* metrics, driver_progress* driver);

    vx_metrics* metrics = nullptr;
    driver_progress* driver = nullptr;
    data_end end_;
};

}  // namespace vxfr
