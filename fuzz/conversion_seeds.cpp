// Writes the conversion fuzzer's seed recordings into FOLDER: rows as wide as the output
// specification allows and around the writers' fixed sizes, one and two columns over many rows,
// many channels, fields of odd widths, every printf conversion, and values that print oddly.

#include "tools/vxgen/vxgen.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An output specification of `count` columns cycling through `items`, written without commas.
std::string spec_of(std::size_t count, const std::vector<std::string>& items) {
    std::string spec;
    for (std::size_t i = 0; i < count; ++i) spec += items[i % items.size()];
    if (spec.size() > 65535)
        throw std::invalid_argument("output specification of " + std::to_string(count) + " columns");
    return spec;
}

// A header text naming `count` columns, so that the writers meet long lists of names.
std::string names_line(std::size_t count) {
    std::string line = "% Acquired 2026-01-01 00:00:00\r\n% ";
    for (std::size_t i = 0; i < count; ++i) line += (i == 0 ? "c" : ", c") + std::to_string(i);
    return line + "\r\n";
}

// One channel of records "<u8,0xA5:s12:u4:f32": a marker, then values a table covers (s12, u4)
// and one it cannot (f32).
vxgen::recording one_channel(char version, std::size_t records, std::size_t chunk_bytes) {
    vxgen::recording r;
    r.version = version;
    r.time_step = 0.001;
    r.start_time = 1767225600;
    r.record_spec = "<u8,0xA5:s12:u4:f32";
    const std::int64_t number = version == '1' ? 1 : 0;
    r.channels = {vxgen::channel{number, 2, "*C+1:*0.5:/3", std::nullopt}};
    std::string payload;
    for (std::uint64_t i = 0; i < records; ++i)
        payload += vxgen::pack({{8, 0xA5}, {12, i * 37 - 900}, {4, i}, {32, 0x3F800000u + i * 4099}});
    r.chunks = vxgen::split_into_chunks(number, payload, chunk_bytes);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: conversion_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0;
    const auto write_seed = [&](const vxgen::recording& r, const std::string& name) {
        vxgen::write_file(r, folder + "/" + name);
        ++written;
    };

    // Wide rows: at, just below and just past 256 values a row, then a thousand and thousands. Items
    // without an index take the one before, so "{ch0}" shows the same field again.
    const std::vector<std::string> items{"{t}", "{n}", "{ch0[0]}", "{ch0[1]:.3f}", "{ch0}", "{ch0[2]:+.6e}", "{T:.3f}"};
    for (const std::size_t width : {255, 256, 257, 300}) {
        // The 300-column one has rows for more than one of the CSV writer's blocks.
        vxgen::recording r = width == 300 ? one_channel('3', 450, 97) : one_channel('3', 6, 5);
        r.output_spec = spec_of(width, items);
        r.comment = names_line(width);
        write_seed(r, "wide-" + std::to_string(width) + ".vx");
    }
    {
        vxgen::recording r = one_channel('1', 4, 64);
        r.output_spec = spec_of(1000, {"{t}", "{ch1[0]:.1f}", "{n}", "{ch1[2]}", "{ch1}"});
        write_seed(r, "wide-1000-v1.vx");
    }
    {
        vxgen::recording r = one_channel('4', 3, 4096);
        r.output_spec = spec_of(6000, {"{t}", "{n}", "{T}", "{ch0[1]}", "{ch0}"});
        write_seed(r, "wide-6000-v4.vx");
    }
    {
        vxgen::recording r = one_channel('2', 3, 7);
        r.output_spec = spec_of(2000, {"{t}", "{ch0[0]:g}", "{ch0}", "{ch0[2]:.9f}"});
        write_seed(r, "wide-2000-v2.vx");
    }

    // Narrow rows over more rows than the CSV writer's value tables need to be made.
    {
        vxgen::recording r = one_channel('3', 1200, 61);
        r.output_spec = "{ch0[1]}";
        write_seed(r, "narrow-1.vx");
        r.output_spec = "{t:.6f},{ch0[0]:.0f}";
        r.comment = "% time, value\r\n";
        write_seed(r, "narrow-2.vx");
    }
    {
        vxgen::recording r = one_channel('1', 1000, 250);
        r.output_spec = "{ch1[2]:.4f}";
        write_seed(r, "narrow-1-v1.vx");
    }

    // Many channels, each with chunks of its own size, so that one runs ahead of the others.
    for (char version : {'1', '2', '3'}) {
        vxgen::recording r;
        r.version = version;
        r.time_step = 0.5;
        r.record_spec = "<s16:u8";
        const int channels = version == '1' ? 8 : 10;
        const int first = version == '1' ? 1 : 0;
        std::string spec = "{t:.1f},{n:.0f}";
        for (int c = first; c < first + channels; ++c) {
            r.channels.push_back(vxgen::channel{c, 0.25 * c, "*C:+" + std::to_string(c), std::nullopt});
            const std::string name = "{ch" + std::to_string(c);
            spec += "," + name + "[0]:.2f}," + name + "[1]:.0f}";
            std::string payload;
            for (std::uint64_t i = 0; i < 40; ++i) payload += vxgen::pack({{16, i * 1000 + 7 * c}, {8, i + c}});
            for (const vxgen::chunk& chunk :
                 vxgen::split_into_chunks(c, payload, 3 * static_cast<std::size_t>(c - first) + 3))
                r.chunks.push_back(chunk);
        }
        r.output_spec = spec;
        write_seed(r, std::string("channels-v") + version + ".vx");
    }

    // Fields of odd widths off byte boundaries, and full 64-bit fields.
    {
        vxgen::recording r;
        r.version = '3';
        r.time_step = 0.001;
        r.record_spec = "<u3:s5:u7:s9:z13:b3:p2:u1:s21";
        r.channels = {vxgen::channel{0, 0, "*1:*1:*0.5:-1:*1:*1:*1:/7", std::nullopt}};
        r.output_spec = "{ch0[0]},{ch0[1]:.0f},{ch0[2]:.1f},{ch0[3]},{ch0[4]:.3e},{ch0[5]},{ch0[6]:g},{ch0[7]:.10f}";
        std::string payload;
        for (std::uint64_t i = 0; i < 300; ++i)
            payload += vxgen::pack(
                {{3, i}, {5, i * 3}, {7, i * 5}, {9, i * 7}, {13, i * 11}, {3, i / 3}, {2, 0}, {1, i}, {21, i * 4099}});
        r.chunks = vxgen::split_into_chunks(0, payload, 13);
        write_seed(r, "odd-widths.vx");

        r.record_spec = "<u64:s64:f64:z64";
        r.channels = {vxgen::channel{0, 0, "*1:*1:*1:*1", std::nullopt}};
        r.output_spec = "{ch0[0]:.0f},{ch0[1]:.17g},{ch0[2]:a},{ch0[3]:.3e}";
        payload.clear();
        for (std::uint64_t i = 0; i < 50; ++i)
            payload +=
                vxgen::pack({{64, ~i}, {64, i << 60}, {64, 0x7FEFFFFFFFFFFFFFu - i}, {64, i * 0x0123456789ABull}});
        r.chunks = vxgen::split_into_chunks(0, payload, 32);
        write_seed(r, "full-widths.vx");
    }

    // Every conversion with flags, widths and precisions, over values that print oddly: NaNs of
    // both signs, infinities, -0, the smallest and largest floats.
    {
        vxgen::recording r = one_channel('3', 0, 1);
        r.channels[0].processing_spec = "*1:*1:*1";
        r.output_spec =
            "{t:a}{n:#g}{ch0[2]:-12.4f}{ch0[2]:012.3E}{ch0[2]:.0f}{T:lf}{ch0[2]:G}{ch0[2]: .17g}{d:+.128e}"
            "{ch0[2]:#.0e}{ch0[2]:A}{ch0[2]:F}{ch0[2]:128.3f}{k:+05.1f}{ch0[0]}";
        std::string payload;
        for (std::uint32_t bits :
             {0x7FC00000u, 0xFFC00000u, 0x7F800000u, 0xFF800000u, 0x80000000u, 0x00000001u, 0x7F7FFFFFu, 0x3EAAAAABu})
            payload += vxgen::pack({{8, 0xA5}, {12, 0}, {4, 0}, {32, bits}});
        r.chunks = vxgen::split_into_chunks(0, payload, 9);
        write_seed(r, "formats.vx");
    }

    // A row per record, a recording cut in a chunk, and one without data.
    {
        vxgen::recording r = one_channel('4', 50, 17);
        r.output_spec = "{k},{t:.3f},{ch0[0]},{ch0[2]:.2e}";
        write_seed(r, "per-record.vx");
        r.output_spec = "{n},{t:.3f},{ch0[0]},{ch0[2]:.2e}";
        r.truncate_at = vxgen::write(r).size() - 11;
        write_seed(r, "truncated.vx");
        r.truncate_at.reset();
        r.chunks.clear();
        write_seed(r, "no-rows.vx");
    }

    std::printf("%d seeds written\n", written);
    return 0;
}
