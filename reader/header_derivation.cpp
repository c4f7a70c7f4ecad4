// What a reader derives from the header before its first row: the channels' decoding states, the
// output columns bound to their value-table slots, and the layout of blocks of rows.

#include "reader/processing_spec.h"
#include "reader/reader_pull.h"
#include "reader/record_spec.h"
#include "support/core/error.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace vxfr {

namespace {

// Far beyond what the fixed layouts can name (their output specification has at most 65535 bytes).
constexpr std::size_t largest_column_count = 65536;

// printf writes every character a width or precision asks for, on every row: one column of
// "%1500000000.3f" made a recording of a few kilobytes a file of tens of gigabytes. 128 is far
// more than the 17 significant digits of a double need, with room for padded layouts.
constexpr std::uint64_t largest_format_size = 128;

// The decoding state of one channel, checked against its specifications; its plan is compiled
// when its first record is decoded. The fields are scanned, not kept: a specification of millions
// of fields costs no record per field here. `lists` receives the channel's count of operation lists.
Parsed channel_state(const ChannelSpec& channel, std::size_t& lists) {
    Parsed state;
    state.number = channel.number;
    // Only numbers with a value table can be decoded; anything else would write outside them.
    if (!has_value_table(channel.number)) {
        throw exception(error::unrecognised_format, "Unrecognised file format: channel " +
                                                        std::to_string(channel.number) + " is outside 0-" +
                                                        std::to_string(table_count - 1));
    }

    std::uint64_t bits = 0;
    std::size_t value_fields = 0;
    bool too_wide = false;
    const std::size_t fields = scan_record_fields(channel.record_spec, [&](const Record& field) {
        // A field is taken into one 64-bit integer.
        too_wide = too_wide || field.width > 64;
        bits += field.width;
        value_fields += is_value_field(field) ? 1 : 0;
    });
    if (fields == 0) throw exception(error::bad_record_spec);
    // An empty record would yield rows forever without reading anything.
    if (too_wide || bits % 8 != 0 || bits == 0) throw exception(error::bad_record_size);
    state.record_bytes = bits / 8;

    lists = parse_operation_lists(channel.processing_spec, channel.constant).size();
    if (lists == 0 || lists < value_fields) throw exception(error::bad_processing_spec);
    return state;
}

// The columns of the output specification, each with its printf format.
std::vector<Replacement> output_columns(std::string_view output_spec) {
    // Every column costs memory in the reader and in each writer before a row is written; an
    // output specification of millions of columns is refused before they are made.
    const auto columns_claimed = static_cast<std::size_t>(std::count(output_spec.begin(), output_spec.end(), '{'));
    if (columns_claimed > largest_column_count)
        throw exception(error::bad_output_spec, "Bad output specification: " + std::to_string(columns_claimed) +
                                                    " columns, at most " + std::to_string(largest_column_count));
    std::vector<Replacement> columns = vx_parse_Replacement_list(std::string(output_spec));
    if (columns.empty()) throw exception(error::bad_output_spec);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Replacement& column = columns[i];
        const char* asked = column.width > largest_format_size       ? "width"
                            : column.precision > largest_format_size ? "precision"
                                                                     : nullptr;
        if (asked != nullptr)
            throw exception(error::bad_output_spec, "Bad output specification: column " + std::to_string(i + 1) + " (" +
                                                        column.name + ") asks for a " + asked + " above " +
                                                        std::to_string(largest_format_size));
        column.format = column.format.empty() ? "%.10e" : "%" + column.format;
    }
    return columns;
}

struct table_slot {
    std::size_t table = common_table;
    std::size_t slot = 0;
};

// Where the value a column shows lies; tables hold `value_count` values after their fixed slots.
table_slot slot_of(const Replacement& column, std::size_t value_count) {
    const auto invalid_identifier = [] {
        return exception(error::bad_output_spec, "Invalid identifier in output specification");
    };
    const std::string& name = column.name;
    switch (name.empty() ? '\0' : name[0]) {
    case 'T': return {common_table, slot_T};
    case 'd': return {common_table, slot_d};
    case 'k': return {common_table, slot_k};
    case 'n': return {common_table, slot_n};
    case 't': return {common_table, slot_t};
    case 'c': {
        const bool common_values = name == "ch";
        const bool channel_values = name.size() == 3 && name[1] == 'h' && name[2] >= '0' && name[2] <= '9';
        if (!common_values && !channel_values) throw invalid_identifier();
        // An index past the value slots would read outside the table.
        if (column.index < 0 || static_cast<std::uint64_t>(column.index) >= value_count) throw invalid_identifier();
        const std::size_t table = channel_values ? static_cast<std::size_t>(name[2] - '0') : common_table;
        return {table, slot_values + static_cast<std::size_t>(column.index)};
    }
    default: throw invalid_identifier();
    }
}

}  // namespace

void ReaderPull::Header_derived() {
    derive_channels();
    bind_columns();
    plan_blocks();
    metrics->row_bytes = 8 * outputs.size();
    metrics->input_share =
        1.0 / (static_cast<double>(metrics->row_bytes) / static_cast<double>(metrics->record_bytes) + 1.0);
}

void ReaderPull::derive_channels() {
    std::size_t operation_lists = 0;
    for (const ChannelSpec& channel : header.channels) {
        std::size_t lists = 0;
        Parsed state = channel_state(channel, lists);
        metrics->record_bytes += state.record_bytes;
        operation_lists += lists;
        value_count_ = std::max(value_count_, lists);
        parsed.push_back(std::move(state));
    }
    if (operation_lists == 0) throw exception(error::unrecognised_format, error_text(error::bad_output_spec));
}

void ReaderPull::bind_columns() {
    outputs = output_columns(header.output_spec);
    tables.allocate(slot_values + value_count_);
    for (std::size_t i = 0; i < table_count; ++i) {
        ValueTable* table = tables[i];
        table[slot_k] = static_cast<double>(i + 1);
        table[slot_d] = header.time_step;
    }
    for (Replacement& column : outputs) {
        const auto [table, slot] = slot_of(column, value_count_);
        // A record number per channel makes every record a row of its own.
        if (slot == slot_k) per_channel_rows = true;
        column.value = &tables[table][slot];
        column_slots_.emplace_back(table, slot);
    }
    sources_.resize(outputs.size());
}

void ReaderPull::plan_blocks() {
    // Blocks are decoded a tile of rows at a time, so that the rows being filled stay in the
    // first-level cache while each field and column passes over them.
    constexpr std::size_t tile_values = 4096;
    constexpr std::size_t max_tile_rows = 512;
    tile_rows_ = std::clamp<std::size_t>(tile_values / outputs.size(), 1, max_tile_rows);
    for (const Parsed& state : parsed) {
        const auto same_table = [&](const Parsed& other) { return &other != &state && other.number == state.number; };
        if (state.number == static_cast<std::int64_t>(common_table) ||
            std::any_of(parsed.begin(), parsed.end(), same_table))
            channels_own_tables_ = false;
    }
    block_start_n_.resize(parsed.size());
}

}  // namespace vxfr
