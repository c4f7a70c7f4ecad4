// Decoding speed of the reader, row by row and in blocks of rows, against a plain memory copy of
// the same bytes in the same run, and the allocations made per record once the queues have grown
// to their working size.
// Prints one table row per recording shape.

#include "bench/allocation_counter.h"
#include "reader/reader.h"
#include "tools/vxgen/vxgen.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct shape {
    const char* name;
    const char* record_spec;
    const char* processing;
    const char* output_spec;
    std::vector<unsigned> widths;
    std::uint64_t marker = 0;  // not 0: the value of the first field in every record
};

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

std::string make_recording(const shape& s, std::uint64_t records_per_channel) {
    vxgen::recording r;
    r.version = '3';
    r.time_step = 1e-3;
    r.record_spec = s.record_spec;
    for (std::int64_t c = 0; c < 4; ++c) r.channels.push_back(vxgen::channel{c, 0, s.processing, std::nullopt});
    r.output_spec = s.output_spec;
    r.comment = "% t, a, b, c, d\r\n";
    std::string payload;
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t i = 0; i < records_per_channel; ++i) {
        std::vector<std::pair<unsigned, std::uint64_t>> fields;
        for (unsigned w : s.widths) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            fields.emplace_back(w, fields.empty() && s.marker != 0 ? s.marker : x & ((1ull << w) - 1));
        }
        payload += vxgen::pack(fields);
    }
    // Channels take turns chunk by chunk, as an instrument logging them together writes them.
    std::vector<std::vector<vxgen::chunk>> per_channel;
    for (std::int64_t c = 0; c < 4; ++c) per_channel.push_back(vxgen::split_into_chunks(c, payload, 4096));
    for (std::size_t i = 0; i < per_channel[0].size(); ++i)
        for (auto& chunks : per_channel) r.chunks.push_back(std::move(chunks[i]));
    return vxgen::write(r);
}

struct reading {
    double seconds;
    double cpu_seconds;  // this process's processor time: what others' load on the machine leaves out
    std::uint64_t rows;
    double allocations_per_record;
};

// Reads the whole recording three times, row by row or in blocks of rows, and keeps the fastest.
reading read_all(std::FILE* file, bool in_blocks) {
    constexpr std::size_t block_rows = 4096;
    std::vector<double> block;
    reading best{1e30, 1e30, 0, 0};
    for (int round = 0; round < 3; ++round) {
        std::rewind(file);
        vxfr::vx_metrics metrics{};
        auto start = clock_type::now();
        const std::clock_t cpu_start = std::clock();
        auto reader = vxfr::Reader::from(file, &metrics, nullptr);
        const std::size_t width = reader->outputs.size();
        block.resize(block_rows * width);
        // Every value is read, by an XOR that costs next to nothing: a chain of floating-point adds
        // would take longer than the decoding being measured.
        std::uint64_t sink = 0;
        std::uint64_t rows = 0;
        std::uint64_t allocations_at_warm = 0;
        const std::uint64_t warm_after = 10000;
        for (;;) {
            const std::uint64_t before = rows;
            if (in_blocks) {
                const std::size_t got = reader->return_rows(block.data(), block_rows);
                for (std::size_t i = 0; i < got * width; ++i) sink ^= std::bit_cast<std::uint64_t>(block[i]);
                rows += got;
                if (got < block_rows) break;
            } else {
                if (reader->return_record() == nullptr) break;
                for (const vxfr::Replacement& column : reader->outputs)
                    sink ^= std::bit_cast<std::uint64_t>(*column.value);
                ++rows;
            }
            if (before < warm_after && rows >= warm_after) allocations_at_warm = vxbench::allocation_count();
        }
        const double seconds = seconds_since(start);
        best.cpu_seconds = std::min(best.cpu_seconds, static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC);
        if (seconds < best.seconds) {
            best.seconds = seconds;
            best.rows = rows;
            best.allocations_per_record = static_cast<double>(vxbench::allocation_count() - allocations_at_warm) /
                                          static_cast<double>(rows - warm_after);
        }
        if (sink == 42) std::puts("");
    }
    return best;
}

struct result {
    double records_per_second;
    double row_mb_per_second;
    double block_mb_per_second;
    double block_cpu_mb_per_second;
    double memcpy_mb_per_second;
    double allocations_per_record;
};

result measure(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    // The buffer the conversions read recordings through.
    std::vector<char> read_buffer(vxfr::input_buffer_bytes);
    std::setvbuf(file, read_buffer.data(), _IOFBF, read_buffer.size());
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    const reading by_row = read_all(file, false);
    const reading by_block = read_all(file, true);
    std::fclose(file);

    std::vector<char> copy(bytes.size());
    double best_copy = 1e30;
    for (int round = 0; round < 5; ++round) {
        auto start = clock_type::now();
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        best_copy = std::min(best_copy, seconds_since(start));
        if (copy[bytes.size() / 2] == 1) std::puts("");
    }
    const double mb = static_cast<double>(bytes.size()) / 1e6;
    return {static_cast<double>(by_block.rows) * 4 / by_block.seconds,
            mb / by_row.seconds,
            mb / by_block.seconds,
            mb / by_block.cpu_seconds,
            mb / best_copy,
            std::max(by_row.allocations_per_record, by_block.allocations_per_record)};
}

}  // namespace

int main(int argc, char** argv) {
    // Records per channel; smaller counts serve instruction-count profiling.
    const std::uint64_t records = argc > 1 ? std::stoull(argv[1]) : 4'000'000;
    // clang-format off
    const shape shapes[] = {
        {"4 x 16-bit, one scaling", "<s16", "*0.001", "{t},{ch0[0]},{ch1[0]},{ch2[0]},{ch3[0]}", {16}},
        {"4 x <s16:u16>, one scaling", "<s16:u16", "*0.001:*0.001",
         "{t},{ch0[0]},{ch0[1]},{ch1[0]},{ch1[1]},{ch2[0]},{ch2[1]},{ch3[0]},{ch3[1]}", {16, 16}},
        {"4 x <u8,0xA5:s24:z32:f32>", "<u8,0xA5:s24:z32:f32", "*1e-6:*0.25:*1",
         "{t},{ch0[0]},{ch0[1]},{ch1[0]},{ch2[1]},{ch3[2]}", {8, 24, 32, 32}, 0xA5},
        {"4 x (3,5,12,13 bits)", "<u3:u5:s12:u13:p7", "*2:+1:*0.5:-3",
         "{t},{ch0[0]},{ch1[1]},{ch2[2]},{ch3[3]}", {3, 5, 12, 13, 7}},
    };
    // clang-format on
    // Rows come one per return_record() call ("by row") or many per return_rows() call ("blocks");
    // "blk CPU" divides by the processor time the block reading took instead of the elapsed time.
    std::printf("%-28s %12s %12s %12s %12s %12s %10s %10s %11s\n", "recording", "records/s", "by row MB/s",
                "blocks MB/s", "blk CPU MB/s", "memcpy MB/s", "row ratio", "blk ratio", "allocs/rec");
    for (const shape& s : shapes) {
        const std::string bytes = make_recording(s, records);
        const result r = measure(bytes);
        std::printf("%-28s %12.0f %12.1f %12.1f %12.1f %12.1f %10.4f %10.4f %11.6f\n", s.name, r.records_per_second,
                    r.row_mb_per_second, r.block_mb_per_second, r.block_cpu_mb_per_second, r.memcpy_mb_per_second,
                    r.row_mb_per_second / r.memcpy_mb_per_second, r.block_mb_per_second / r.memcpy_mb_per_second,
                    r.allocations_per_record);
    }
    return 0;
}
