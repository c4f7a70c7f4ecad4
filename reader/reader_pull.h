#pragma once
// The reader that pulls chunks lazily from a versioned puller and assembles rows.

#include "reader/decode_plan.h"
#include "reader/reader.h"
#include "reader/versioned_puller.h"
#include "support/core/error.h"

#include <memory>
#include <optional>
#include <vector>

namespace vxfr {

class ReaderPull : public Reader {
public:
    ReaderPull(std::FILE* input, vx_metrics* metrics, driver_progress* driver);
    ~ReaderPull() override;

    ValueTable* const* return_record() override;
    std::size_t return_rows(double* rows, std::size_t max_rows) override;
    std::size_t buffered_rows(std::size_t max_rows) override;
    std::optional<std::uint64_t> rows_in_recording() override;
    std::vector<double> column_values(std::size_t column) override;

    // Compiles every channel's decoding plan, as the first record to decode otherwise does; before
    // the first row, general_only gives the reference decoding that the fast paths are checked
    // against.
    void decode_with(DecodePlan::paths which);

    std::vector<Parsed> parsed;
    std::unique_ptr<VersionedPuller> puller;

private:
    // Where a column's value comes from while a block of rows is decoded.
    struct column_source {
        enum class kind { constant, decoded, copy, time, absolute_time, count } what = kind::constant;
        std::size_t channel = 0;  // index into parsed
        std::size_t column = 0;   // copy: the column that has the value decoded into it
        const double* constant = nullptr;
    };

    // Parses the specifications and builds channel states, value tables and column bindings.
    void Header_derived();
    void derive_channels();
    void bind_columns();
    // Readies what decoding blocks of rows needs.
    void plan_blocks();
    // Compiles the channels' decoding plans, once, before the first record is decoded.
    void plan_decoding();

    // Decodes the oldest buffered record of one channel into its value table.
    void process_single_channel(Parsed& p);

    // Runs one read of the data; false when it met the end of the data instead.
    template <typename Read>
    bool read_unless_ended(Read&& read);
    data_end end_of_data(const exception& cause) const;
    bool pull_chunk();
    bool take_deferred(Parsed& state);

    ValueTable* const* next_record_per_row_set();
    ValueTable* const* next_record_per_channel();
    void finish_record(const Parsed& p);
    std::size_t row_set_block(double* rows, std::size_t max_rows);
    std::size_t channel_block(double* rows, std::size_t max_rows);
    std::size_t decoded_block(std::size_t first, std::size_t last, std::size_t count, double* rows);
    void fill_rows(std::size_t first_row, std::size_t count, double* rows) const;
    void resolve_columns(std::size_t first, std::size_t last);

    std::size_t value_count_ = 0;  // V, the value slots of every table
    bool planned_ = false;
    std::FILE* input_;
    // A pipe or FIFO cannot be read twice: what waits for a slower channel has to stay in memory.
    bool seekable_;
    // Row-set blocks need each channel to own its table: a shared table or the common one would
    // make one channel's record count depend on another's.
    bool channels_own_tables_ = true;
    std::size_t tile_rows_ = 1;
    std::optional<std::optional<std::uint64_t>> rows_in_recording_;  // once counted
    std::vector<double> block_start_n_;                              // per channel: its table's n before the block
    std::vector<std::vector<std::uint32_t>> value_columns_;          // per channel and value: the column decoded into
    std::vector<std::pair<std::size_t, std::size_t>> column_slots_;  // per column: table, slot
    std::vector<column_source> sources_;                             // per column
};

}  // namespace vxfr
