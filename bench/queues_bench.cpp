// The bit copy and the byte queue on their own, each beside a plain memcpy of the same bytes; the ratio
// of the two is the figure to read, since absolute times vary from machine to machine.

#include "reader/bit_memcpy.h"
#include "reader/byte_queue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using vxfr::to_bit_ptr;
using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t n) {
    Bytes bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 167 + 13);
    return bytes;
}

void set_bytes(benchmark::State& state, std::int64_t bytes_per_iteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes_per_iteration);
}

// --- copies of one block ---------------------------------------------------------------------

void memcpy_block(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Bytes src = pattern(n);
    Bytes dst(n);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), n);
        benchmark::ClobberMemory();
    }
    set_bytes(state, state.range(0));
}

void bit_memcpy_aligned(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Bytes src = pattern(n);
    Bytes dst(n);
    for (auto _ : state) {
        vxfr::bit_memcpy(to_bit_ptr(dst.data()), to_bit_ptr(src.data()), n * 8);
        benchmark::ClobberMemory();
    }
    set_bytes(state, state.range(0));
}

// Source and destination at different bit offsets: the shifting path.
void bit_memcpy_unaligned(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Bytes src = pattern(n);
    Bytes dst(n);
    for (auto _ : state) {
        vxfr::bit_memcpy(to_bit_ptr(dst.data()) + 3, to_bit_ptr(src.data()) + 5, n * 8 - 8);
        benchmark::ClobberMemory();
    }
    set_bytes(state, state.range(0));
}

BENCHMARK(memcpy_block)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(bit_memcpy_aligned)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(bit_memcpy_unaligned)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

// --- a channel's chunks in, records out --------------------------------------------------------
// Arguments: chunk bytes, record bytes. Each record's first byte is read so that both loops
// consume the records they hand out.

void memcpy_chunk_records(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    const auto record = static_cast<std::size_t>(state.range(1));
    const Bytes src = pattern(chunk);
    Bytes buffer(chunk);
    for (auto _ : state) {
        std::memcpy(buffer.data(), src.data(), chunk);
        unsigned sum = 0;
        for (std::size_t at = 0; at + record <= chunk; at += record) sum += buffer[at];
        benchmark::DoNotOptimize(sum);
    }
    set_bytes(state, state.range(0));
}

void byte_queue_put_will_get(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    const auto record = static_cast<std::size_t>(state.range(1));
    const Bytes src = pattern(chunk);
    vxfr::ByteQueue q;
    for (auto _ : state) {
        q.put(src.data(), chunk);
        unsigned sum = 0;
        while (q.size() >= record) sum += *q.will_get(record);
        benchmark::DoNotOptimize(sum);
    }
    set_bytes(state, state.range(0));
}

BENCHMARK(memcpy_chunk_records)->Args({4096, 16})->Args({65536, 12})->Args({65536, 100});
BENCHMARK(byte_queue_put_will_get)->Args({4096, 16})->Args({65536, 12})->Args({65536, 100});

}  // namespace
