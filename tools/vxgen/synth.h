#pragma once
// Large recordings for benchmarks, written as a stream so that memory stays flat whatever their
// size. Values are pseudo-random but depend only on the options.

#include "tools/vxgen/vxgen.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vxgen {

struct synth_options {
    char version = '3';
    unsigned channels = 2;  // version 1: numbered 1..N (N <= 8); else 0..N-1
    std::string record_spec = "<s16:u16";
    std::optional<std::string> processing;   // default: "*0.001" for every value field
    std::optional<std::string> output_spec;  // default: t and every value of channels numbered 0..9
    std::uint64_t records = 1000;            // per channel
    std::size_t chunk_bytes = 4096;
    std::uint64_t seed = 1;
};

// The header of the recording synth() writes; throws std::invalid_argument on unusable options.
recording synth_header(const synth_options& options);

// Hands the whole recording to `sink` in pieces of about 1 MiB.
void synth(const synth_options& options, const std::function<void(std::string_view)>& sink);

}  // namespace vxgen
