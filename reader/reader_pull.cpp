#include "reader/reader_pull.h"

#include "reader/driver_progress.h"
#include "reader/error.h"
#include "reader/exact_io.h"
#include "reader/file_position.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vxfr {

namespace {

bool is_value_field(const Record& field) { return field.marker.type == 0 && field.type != 'p'; }

}  // namespace

ReaderPull::ReaderPull(std::FILE* input, vx_metrics* metrics_, driver_progress* driver_) : Reader(metrics_, driver_) {
    if (input == stdin) {
        metrics->file_size = 0;
    } else {
        vx_fseek(input, 0, SEEK_END);
        metrics->file_size = vx_ftell(input);
        vx_fseek(input, 0, SEEK_SET);
    }

    char preamble[3];
    read_exact(preamble, 1, sizeof preamble, input);
    metrics->bytes_read += sizeof preamble;
    if (preamble[0] != 'V' || preamble[1] != 'X') throw exception(error::unrecognised_format);

    version = preamble[2];
    puller = VersionedPuller::factory(version, input, metrics);
    puller->pull_header(header);
    Header_derived();
}

ReaderPull::~ReaderPull() = default;

void ReaderPull::Header_derived() {
    std::size_t operation_lists = 0;
    for (const ChannelSpec& channel : header.channels) {
        Parsed state;
        state.number = channel.number;
        // Only numbers with a value table can be decoded; anything else would write outside them.
        if (channel.number < 0 || channel.number >= static_cast<std::int64_t>(table_count))
            throw exception(error::unrecognised_format);

        state.records = vx_parse_Record_list(channel.record_spec);
        if (state.records.empty()) throw exception(error::bad_record_spec);

        std::uint64_t bits = 0;
        std::size_t value_fields = 0;
        for (const Record& field : state.records) {
            // A field is taken into one 64-bit integer.
            if (field.width > 64) throw exception(error::bad_record_size);
            bits += field.width;
            value_fields += is_value_field(field) ? 1 : 0;
        }
        // An empty record would yield rows forever without reading anything.
        if (bits % 8 != 0 || bits == 0) throw exception(error::bad_record_size);
        state.record_bytes = bits / 8;
        metrics->record_bytes += state.record_bytes;

        state.operations = vx_parse_Operation_list_list(channel.processing_spec, channel.constant);
        if (state.operations.empty() || state.operations.size() < value_fields)
            throw exception(error::bad_processing_spec);

        operation_lists += state.operations.size();
        value_count_ = std::max(value_count_, state.operations.size());
        parsed.push_back(std::move(state));
    }
    if (operation_lists == 0) throw exception(error::unrecognised_format, error_text(error::bad_output_spec));

    outputs = vx_parse_Replacement_list(header.output_spec);
    if (outputs.empty()) throw exception(error::bad_output_spec);
    for (Replacement& column : outputs) column.format = column.format.empty() ? "%.10e" : "%" + column.format;

    tables.allocate(slot_values + value_count_);
    for (std::size_t i = 0; i < table_count; ++i) {
        ValueTable* table = tables[i];
        table[slot_k] = static_cast<double>(i + 1);
        table[slot_d] = header.time_step;
    }

    const auto invalid_identifier = [] {
        return exception(error::bad_output_spec, "Invalid identifier in output specification");
    };
    ValueTable* common = tables[common_table];
    for (Replacement& column : outputs) {
        const std::string& name = column.name;
        switch (name.empty() ? '\0' : name[0]) {
        case 'T': column.value = &common[slot_T]; break;
        case 'd': column.value = &common[slot_d]; break;
        case 'k':
            column.value = &common[slot_k];
            per_channel_rows = true;
            break;
        case 'n': column.value = &common[slot_n]; break;
        case 't': column.value = &common[slot_t]; break;
        case 'c': {
            const bool common_values = name == "ch";
            const bool channel_values = name.size() == 3 && name[1] == 'h' && name[2] >= '0' && name[2] <= '9';
            if (!common_values && !channel_values) throw invalid_identifier();
            // An index past the value slots would read outside the table.
            if (column.index < 0 || static_cast<std::uint64_t>(column.index) >= value_count_) throw invalid_identifier();
            ValueTable* table = common_values ? common : tables[static_cast<std::size_t>(name[2] - '0')];
            column.value = &table[slot_values + static_cast<std::size_t>(column.index)];
            break;
        }
        default: throw invalid_identifier();
        }
    }

    metrics->row_bytes = 8 * outputs.size();
    metrics->input_share =
        1.0 / (static_cast<double>(metrics->row_bytes) / static_cast<double>(metrics->record_bytes) + 1.0);
}

bool ReaderPull::pull_chunk() {
    try {
        puller->pull_data(parsed);
        if (driver != nullptr) driver->throttled_step(*metrics);
        return true;
    } catch (const exception& e) {
        // A truncated or corrupt tail ends the data; a failing disk must not pass for one.
        if (e.error_code() == error::io_failure) throw;
        return false;
    }
}

ValueTable* const* ReaderPull::return_record() {
    return per_channel_rows ? next_record_per_channel() : next_record_per_row_set();
}

ValueTable* const* ReaderPull::next_record_per_row_set() {
    for (Parsed& state : parsed)
        while (state.queue.size() < state.record_bytes)
            if (!pull_chunk()) return nullptr;
    for (Parsed& state : parsed) process_single_channel(state);
    return tables.data();
}

ValueTable* const* ReaderPull::next_record_per_channel() {
    for (;;) {
        for (Parsed& state : parsed) {
            if (state.queue.size() >= state.record_bytes) {
                process_single_channel(state);
                return tables.data();
            }
        }
        if (!pull_chunk()) return nullptr;
    }
}

void ReaderPull::process_single_channel(Parsed& p) {
    const std::uint64_t record_bits_count = p.record_bytes * 8;
    record_bits.put(to_bit_ptr(p.queue.will_get(p.record_bytes)), record_bits_count);

    ValueTable* table = tables[static_cast<std::size_t>(p.number)];
    std::size_t slot = slot_values;
    std::size_t list = 0;
    for (Record& field : p.records) {
        const std::uint64_t bits = record_bits.get_bits(static_cast<unsigned>(field.width));
        Number number{bits, static_cast<std::int32_t>(field.width), field.type};

        if (field.marker.type != 0) {
            if (number != field.marker) {
                std::fputs("Input file corrupted, aborting...\n", stderr);
                throw exception(error::bad_record_spec, "Input file corrupted");
            }
            continue;
        }
        if (field.type == 'z') {
            const std::int64_t x = fix_sign(static_cast<std::int64_t>(bits), number.width);
            if (!field.first_seen) {
                field.first_value = x;
                field.first_seen = true;
            }
            // Unsigned subtraction: the difference of two 64-bit values may wrap, never overflow.
            number.bits = static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(field.first_value);
            number.width = 64;
        }
        if (field.type == 'p') continue;

        table[slot++] = apply_operations(static_cast<double>(number), p.operations[list++]);
    }
    metrics->bytes_buffered -= p.record_bytes;

    const double n = table[slot_n];
    table[slot_t] = header.time_step * n + header.time_offset;
    table[slot_T] = table[slot_t] + static_cast<double>(header.start_time);
    table[slot_n] = n + 1.0;

    ValueTable* common = tables[common_table];
    if (table != common) std::memcpy(common, table, slot * sizeof(double));
}

}  // namespace vxfr
