#include "reader/reader_pull.h"

#include "reader/deferred_payload.h"
#include "reader/driver_progress.h"
#include "reader/processing_spec.h"
#include "reader/record_spec.h"
#include "reader/strided_fill.h"
#include "support/core/error.h"
#include "support/core/exact_io.h"
#include "support/core/file_position.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace vxfr {

namespace {

// What an input that cannot seek may hold back for channels that wait for a slower one.
constexpr std::uint64_t largest_stream_backlog = std::uint64_t{256} << 20;

// Taking no bytes gives the read position without consuming anything.
const std::uint8_t* oldest_record(Parsed& state) { return state.queue.will_get(0); }

}  // namespace

ReaderPull::ReaderPull(std::FILE* input, vx_metrics* metrics_, driver_progress* driver_)
    : Reader(metrics_, driver_), input_(input), seekable_(can_seek(input)) {
    if (!seekable_) {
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
    // Pairing records across channels is what holds a faster channel's chunks back; one row per
    // record drains every channel as its chunks arrive.
    for (Parsed& state : parsed) state.may_defer = seekable_ && !per_channel_rows;
}

ReaderPull::~ReaderPull() = default;

std::optional<std::uint64_t> ReaderPull::rows_in_recording() {
    if (!rows_in_recording_) {
        rows_in_recording_.emplace();
        // Each row takes one record of every channel, so the rows are what the channel with the
        // fewest records holds. Where channels share a table, a row's number (slot n) is not its
        // count.
        const int descriptor = seekable_ ? fileno(input_) : -1;
        if (per_channel_rows || !channels_own_tables_ || descriptor < 0) return std::nullopt;
        const std::optional<std::vector<std::uint64_t>> bytes = puller->payload_census(descriptor, parsed.size());
        if (!bytes) return std::nullopt;
        std::uint64_t rows = std::numeric_limits<std::uint64_t>::max();
        for (const Parsed& state : parsed) {
            const auto channel = static_cast<std::size_t>(state.number);
            rows = std::min(rows, channel < bytes->size() ? (*bytes)[channel] / state.record_bytes : 0);
        }
        rows_in_recording_.emplace(rows);
    }
    return *rows_in_recording_;
}

// A truncated or corrupt tail ends the data, and what ended it is kept for the report; a failing
// disk must not pass for such an end.
template <typename Read>
bool ReaderPull::read_unless_ended(Read&& read) {
    try {
        read();
        return true;
    } catch (const exception& e) {
        if (e.error_code() == error::io_failure) throw;
        end_ = end_of_data(e);
        return false;
    }
}

data_end ReaderPull::end_of_data(const exception& cause) const {
    const VersionedPuller::chunk_trace& chunk = puller->current_chunk();
    data_end end;
    end.at_byte = metrics->bytes_read;
    switch (cause.error_code()) {
    case error::end_of_file:
        // Not one byte of a next chunk: the file ended where a chunk could begin.
        if (metrics->bytes_read == chunk.start) return end;
        end.how = data_end::kind::cut_in_chunk;
        end.chunk_end = chunk.end;
        return end;
    case error::unexpected_channel:
        end.how = data_end::kind::unlisted_channel;
        end.at_byte = chunk.start;
        end.channel = chunk.channel.value_or(-1);
        return end;
    default:
        end.how = data_end::kind::malformed_message;
        end.at_byte = chunk.start;
        end.reason = cause.what();
        return end;
    }
}

bool ReaderPull::pull_chunk() {
    return read_unless_ended([this] {
        puller->pull_data(parsed);
        if (!seekable_ && metrics->bytes_buffered > largest_stream_backlog)
            throw exception(error::io_failure,
                            "Channels too far apart to pair their records from an input that cannot seek (more than " +
                                std::to_string(largest_stream_backlog >> 20) +
                                " MiB waiting); convert the recording from a file");
        if (driver != nullptr) driver->throttled_step(*metrics);
    });
}

bool ReaderPull::take_deferred(Parsed& state) {
    const payload_run& oldest = state.deferred.front();
    const std::uint64_t start = oldest.offset;
    const std::uint64_t end = oldest.offset + oldest.length;
    if (read_unless_ended([&] { load_deferred(state, input_); })) return true;
    // The file was whole when the payload was left in it: it has been cut since.
    end_ = data_end{data_end::kind::cut_in_chunk, start, end, 0, {}, 0};
    return false;
}

ValueTable* const* ReaderPull::return_record() {
    plan_decoding();
    return per_channel_rows ? next_record_per_channel() : next_record_per_row_set();
}

ValueTable* const* ReaderPull::next_record_per_row_set() {
    for (Parsed& state : parsed)
        while (state.queue.size() < state.record_bytes)
            if (!(state.deferred.empty() ? pull_chunk() : take_deferred(state))) return nullptr;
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

void ReaderPull::decode_with(DecodePlan::paths which) {
    value_columns_.clear();
    // One state per channel of the header, in its order.
    for (std::size_t c = 0; c < parsed.size(); ++c) {
        const ChannelSpec& channel = header.channels[c];
        parsed[c].plan =
            DecodePlan(channel.record_spec, parse_operation_lists(channel.processing_spec, channel.constant),
                       parsed[c].record_bytes, which);
        value_columns_.emplace_back(parsed[c].plan.value_count());
    }
    planned_ = true;
}

// A header is often read only to be described: the plans, as large as the specifications, wait
// until the first record is decoded.
void ReaderPull::plan_decoding() {
    if (!planned_) decode_with(DecodePlan::paths::fast);
}

std::vector<double> ReaderPull::column_values(std::size_t column) {
    const double* const value = outputs[column].value;
    // The common table shows whichever channel came last; a table that two channels share, both.
    for (const Parsed& state : parsed) {
        const auto table = static_cast<std::size_t>(state.number);
        const double* const first = tables[table] + slot_values;
        if (table == common_table || value < first || value >= first + value_count_) continue;
        const auto same_table = [&](const Parsed& other) { return &other != &state && other.number == state.number; };
        if (std::any_of(parsed.begin(), parsed.end(), same_table)) return {};
        plan_decoding();
        const auto v = static_cast<std::size_t>(value - first);
        return v < state.plan.value_count() ? state.plan.field_values(v) : std::vector<double>{};
    }
    return {};
}

void ReaderPull::process_single_channel(Parsed& p) {
    const std::size_t available = p.queue.size();
    const std::uint8_t* record = p.queue.will_get(p.record_bytes);
    if (p.plan.intact_records(record, 1) == 0) {
        if (driver != nullptr) driver->remark("Input file corrupted, aborting...\n");
        throw exception(error::bad_record_spec, "Input file corrupted");
    }
    p.plan.decode_record(record, available, tables[static_cast<std::size_t>(p.number)] + slot_values);
    metrics->bytes_buffered -= p.record_bytes;
    finish_record(p);
}

void ReaderPull::finish_record(const Parsed& p) {
    ValueTable* table = tables[static_cast<std::size_t>(p.number)];
    const double n = table[slot_n];
    table[slot_t] = header.time_step * n + header.time_offset;
    table[slot_T] = table[slot_t] + static_cast<double>(header.start_time);
    table[slot_n] = n + 1.0;

    ValueTable* common = tables[common_table];
    if (table != common) std::memcpy(common, table, (slot_values + p.plan.value_count()) * sizeof(double));
}

std::size_t ReaderPull::return_rows(double* rows, std::size_t max_rows) {
    plan_decoding();
    const std::size_t width = outputs.size();
    std::size_t done = 0;
    while (done < max_rows) {
        double* row = rows + done * width;
        const std::size_t block =
            per_channel_rows ? channel_block(row, max_rows - done) : row_set_block(row, max_rows - done);
        if (block != 0) {
            done += block;
            continue;
        }
        // One row the record-by-record way: it pulls chunks, and raises for a corrupt record.
        if (!next_row(row)) break;
        ++done;
    }
    return done;
}

std::size_t ReaderPull::buffered_rows(std::size_t max_rows) {
    plan_decoding();
    if (per_channel_rows || !channels_own_tables_) return 0;
    std::size_t count = max_rows;
    for (const Parsed& state : parsed) count = std::min<std::size_t>(count, state.queue.size() / state.record_bytes);
    for (Parsed& state : parsed) count = state.plan.intact_records(oldest_record(state), count);
    return count;
}

std::size_t ReaderPull::row_set_block(double* rows, std::size_t max_rows) {
    const std::size_t count = buffered_rows(max_rows);
    return count == 0 ? 0 : decoded_block(0, parsed.size(), count, rows);
}

std::size_t ReaderPull::channel_block(double* rows, std::size_t max_rows) {
    for (std::size_t c = 0; c < parsed.size(); ++c) {
        Parsed& state = parsed[c];
        const std::size_t buffered = state.queue.size() / state.record_bytes;
        if (buffered == 0) continue;
        const std::size_t count = state.plan.intact_records(oldest_record(state), std::min(max_rows, buffered));
        return count == 0 ? 0 : decoded_block(c, c + 1, count, rows);
    }
    return 0;
}

// Decodes `count` records of each channel in [first, last) into `count` rows, field by field
// straight into the columns that show them; the tables end as the last of those rows leaves them.
std::size_t ReaderPull::decoded_block(std::size_t first, std::size_t last, std::size_t count, double* rows) {
    resolve_columns(first, last);
    for (std::size_t c = first; c < last; ++c)
        block_start_n_[c] = tables[static_cast<std::size_t>(parsed[c].number)][slot_n];
    const std::size_t width = outputs.size();
    for (std::size_t done = 0; done < count; done += tile_rows_) {
        const std::size_t tile = std::min(tile_rows_, count - done);
        double* tile_start = rows + done * width;
        for (std::size_t c = first; c < last; ++c) {
            Parsed& state = parsed[c];
            const std::size_t available = state.queue.size();
            state.plan.decode(state.queue.will_get(tile * state.record_bytes), tile, available,
                              value_columns_[c].data(), tile_start, width);
            metrics->bytes_buffered -= tile * state.record_bytes;
        }
        fill_rows(done, tile, tile_start);
    }

    // The last record is decoded once more into its table, values no column shows included; the
    // queue has not moved since, so its bytes are still in place.
    for (std::size_t c = first; c < last; ++c) {
        Parsed& state = parsed[c];
        ValueTable* table = tables[static_cast<std::size_t>(state.number)];
        state.plan.decode_record(oldest_record(state) - state.record_bytes, state.queue.size() + state.record_bytes,
                                 table + slot_values);
        table[slot_n] = block_start_n_[c] + static_cast<double>(count - 1);
        finish_record(state);
    }
    return count;
}

// Rows first_row .. first_row + count - 1 of the block, apart from the values decoded into them.
void ReaderPull::fill_rows(std::size_t first_row, std::size_t count, double* rows) const {
    const std::size_t width = outputs.size();
    const double start_time = static_cast<double>(header.start_time);
    const double time_step = header.time_step;
    const double time_offset = header.time_offset;
    for (std::size_t j = 0; j < width; ++j) {
        const column_source& source = sources_[j];
        const double n0 = block_start_n_[source.channel] + static_cast<double>(first_row);
        // A signed row index converts to double in one instruction; an unsigned one needs a test.
        const auto n = [n0](std::size_t i) { return n0 + static_cast<double>(static_cast<std::int64_t>(i)); };
        double* out = rows + j;
        switch (source.what) {
        case column_source::kind::decoded: break;
        case column_source::kind::constant: {
            const double value = *source.constant;
            detail::fill_strided(0, count, out, width, [value](std::size_t) { return value; });
            break;
        }
        case column_source::kind::copy: {
            const double* shown = rows + source.column;
            detail::fill_strided(0, count, out, width, [shown, width](std::size_t i) { return shown[i * width]; });
            break;
        }
        case column_source::kind::time:
            detail::fill_strided(0, count, out, width, [&](std::size_t i) { return time_step * n(i) + time_offset; });
            break;
        case column_source::kind::absolute_time:
            detail::fill_strided(0, count, out, width,
                                 [&](std::size_t i) { return (time_step * n(i) + time_offset) + start_time; });
            break;
        case column_source::kind::count:
            detail::fill_strided(0, count, out, width, [&](std::size_t i) { return n(i) + 1.0; });
            break;
        }
    }
}

// A column shows the channel that writes its slot last in a row; a slot no channel of the block
// writes keeps its value. The first column to show a value has it decoded into it, others copy.
void ReaderPull::resolve_columns(std::size_t first, std::size_t last) {
    for (std::size_t c = first; c < last; ++c)
        std::fill(value_columns_[c].begin(), value_columns_[c].end(), DecodePlan::unshown);
    for (std::size_t j = 0; j < outputs.size(); ++j) {
        const auto [table, slot] = column_slots_[j];
        column_source source;
        source.constant = outputs[j].value;
        for (std::size_t c = last; c-- > first;) {
            const Parsed& state = parsed[c];
            const auto own = static_cast<std::size_t>(state.number);
            const bool written = slot < slot_values + state.plan.value_count() &&
                                 (table == common_table || (table == own && slot != slot_d && slot != slot_k));
            if (!written) continue;
            source.channel = c;
            switch (slot) {
            case slot_t: source.what = column_source::kind::time; break;
            case slot_T: source.what = column_source::kind::absolute_time; break;
            case slot_n: source.what = column_source::kind::count; break;
            case slot_d:
            case slot_k: source.constant = &tables[own][slot]; break;
            default: {
                std::uint32_t& shown_by = value_columns_[c][slot - slot_values];
                if (shown_by == DecodePlan::unshown) {
                    // At most largest_column_count columns: the number fits.
                    shown_by = static_cast<std::uint32_t>(j);
                    source.what = column_source::kind::decoded;
                } else {
                    source.what = column_source::kind::copy;
                    source.column = shown_by;
                }
                break;
            }
            }
            break;
        }
        sources_[j] = source;
    }
}

}  // namespace vxfr
