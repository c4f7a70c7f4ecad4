/*
 * Builds one random recording for vxgen and returns its bytes, with a flag set when a marker field
 * was deliberately corrupted. The steps run in order: a shared record layout (and in version 2
 * some per-channel layouts), channel numbers by version, a processing text per channel with a list
 * for each value field, an output specification indexing those lists, then per-number payloads of
 * packed random records, split into chunks and interleaved. Every choice draws from the one rng in
 * a fixed order, so a seed always reproduces the same recording.
 */
#include "tests/reader/random_recording.h"

#include "reader/number.h"
#include "tools/vxgen/vxgen.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace vxfr::testing {
namespace {

// Keeps the low `width` bits; width 64 returns v whole, since shifting by 64 is undefined. Width 5
// masks with 0x1F.
std::uint64_t low_bits(std::uint64_t v, unsigned width) {
    return width >= 64 ? v : v & ((std::uint64_t{1} << width) - 1);
}

// One field of a record specification. A marker field always carries marker_bits.
struct field_spec {
    char type = 'u';
    unsigned width = 8;
    bool is_marker = false;
    std::uint64_t marker_bits = 0;
};

// A layout's fields, its specification text, and how many fields are neither markers nor 'p'
// padding.
struct channel_layout {
    std::vector<field_spec> fields;
    std::string record_spec;
    std::size_t value_fields = 0;
};

// Draws 1 to 6 fields, writes the matching specification text, and pads the total to whole bytes.
channel_layout random_layout(rng_t& rng) {
    channel_layout layout;
    const std::size_t count = 1 + pick(rng, 6);
    unsigned bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        field_spec f;
        f.type = "bfpsuz"[pick(rng, 6)];
        if (f.type == 'f') {
            // Float widths other than 32 and 64 come up now and then; Number converts those to
            // 0.0.
            f.width = one_of<unsigned>(rng, {32, 64, 64, 32, 16});
        } else if (chance(rng, 50)) {
            f.width = one_of<unsigned>(rng, {8, 16, 32, 64});
        } else {
            // pick(rng, 65) yields 0 to 64, so zero-width fields occur too.
            f.width = static_cast<unsigned>(pick(rng, 65));  // 0 to 64, odd widths included
        }
        std::string text = std::string(1, f.type) + std::to_string(f.width);
        // About 12% of fields with a nonzero width become markers, and a float field only at width
        // 64.
        if (chance(rng, 12) && f.width > 0 && (f.type != 'f' || f.width == 64)) {
            f.is_marker = true;
            if (f.type == 'f') {
                // std::to_string writes six decimals, so 1.5 appears in the text as "1.500000".
                const double value = one_of<double>(rng, {1.5, -2.25, 0.0});
                f.marker_bits = std::bit_cast<std::uint64_t>(value);
                text += "," + std::to_string(value);
            } else if (f.type == 's' || f.type == 'z') {
                // fix_sign keeps the marker within the signed range of the field: at width 8, a
                // random low byte of 0xF0 gives -16.
                const std::int64_t value =
                    fix_sign(static_cast<std::int64_t>(rng()), static_cast<std::int32_t>(f.width));
                f.marker_bits = static_cast<std::uint64_t>(value);
                text += "," + std::to_string(value);
            } else {
                f.marker_bits = low_bits(rng(), f.width);
                text += "," + std::to_string(f.marker_bits);
            }
        }
        // Adds 1 for each field that carries a value.
        layout.value_fields += !f.is_marker && f.type != 'p';
        bits += f.width;
        // The text starts with "<" and separates fields with ":", for example "<u8:s12,-3".
        layout.record_spec += (i == 0 ? "<" : ":") + text;
        layout.fields.push_back(f);
    }
    // Pads to a byte boundary: 13 bits get "p3". A layout of 0 bits gets 8, so no record is empty.
    if (bits % 8 != 0 || bits == 0) {
        const unsigned pad = bits == 0 ? 8 : 8 - bits % 8;
        layout.fields.push_back(field_spec{'p', pad, false, 0});
        layout.record_spec += ":p" + std::to_string(pad);
    }
    return layout;
}

// Joins `lists` lists with ':'. Each list is empty, one multiplication, a multiply then add, or 0
// to 3 random operations. "C" among the operands refers to the channel's constant.
std::string random_processing(rng_t& rng, std::size_t lists) {
    const std::vector<std::string> operands = {"C",   "0.001", "2", "-3", "0.5", "1e300", "-1e-300", "nan",
                                               "inf", "-inf",  "0", "-0", "3.7", "1e3",   "7"};
    std::string text;
    for (std::size_t l = 0; l < lists; ++l) {
        if (l != 0) text += ":";
        switch (pick(rng, 5)) {
        case 0: break;
        case 1: text += "*" + one_of(rng, operands); break;
        case 2: text += "*" + one_of(rng, operands) + "+" + one_of(rng, operands); break;
        default:
            for (std::uint64_t n = pick(rng, 4); n > 0; --n)
                text += std::string(1, "&*+-/^cfs"[pick(rng, 9)]) + one_of(rng, operands);
        }
    }
    return text;
}

// For float fields, 30% of the time the bits come from a fixed set of patterns at the field's
// width. Otherwise, 15% of the time they are all zeros, all ones or the field's top bit. The rest
// are 64 random bits, masked to the width when packed.
std::uint64_t random_bits(rng_t& rng, const field_spec& f) {
    if (f.type == 'f' && chance(rng, 30)) {
        if (f.width == 32)
            return one_of<std::uint64_t>(rng, {0x7FA00001u, 0xFFC00000u, 0x7F800000u, 0x80000000u, 0x00000001u});
        return one_of<std::uint64_t>(rng, {0x7FF4000000000001u, 0xFFF8000000000000u, 0x7FF0000000000000u,
                                           0x8000000000000000u, 0x0000000000000001u});
    }
    if (chance(rng, 15))
        return one_of<std::uint64_t>(rng, {0, ~std::uint64_t{0}, std::uint64_t{1} << (f.width ? f.width - 1 : 0)});
    return rng();
}

}  // namespace

generated random_recording(rng_t& rng) {
    vxgen::recording r;
    // The version is one of '1' to '4'.
    r.version = static_cast<char>('1' + pick(rng, 4));
    r.time_step = one_of<double>(rng, {0.001, 1e-7, 0.37, 3.0});
    r.start_time = static_cast<std::int64_t>(pick(rng, 2'000'000'000));
    r.time_offset = one_of<double>(rng, {0.0, 0.25, -1.5});

    // Channel numbers as each layout gives them; version 2 may repeat one or use the common table.
    std::vector<std::int64_t> numbers;
    // Version 1 gets at most 4 channels, the others at most 5.
    const std::size_t channels = 1 + pick(rng, r.version == '1' ? 4 : 5);
    if (r.version == '1') {
        // Version 1 takes distinct numbers from 1 to 8, sorted. Version 2 draws 0 to 11 with
        // repeats allowed. The other versions number channels by position.
        std::vector<std::int64_t> all = {1, 2, 3, 4, 5, 6, 7, 8};
        std::shuffle(all.begin(), all.end(), rng);
        numbers.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(channels));
        std::sort(numbers.begin(), numbers.end());
    } else if (r.version == '2') {
        for (std::size_t c = 0; c < channels; ++c) numbers.push_back(static_cast<std::int64_t>(pick(rng, 12)));
    } else {
        for (std::size_t c = 0; c < channels; ++c) numbers.push_back(static_cast<std::int64_t>(c));
    }

    std::vector<channel_layout> layouts;
    const channel_layout shared = random_layout(rng);
    r.record_spec = shared.record_spec;
    std::size_t value_slots = 0;
    for (std::size_t c = 0; c < channels; ++c) {
        // Only version 2 channels may carry their own layout; all others use the shared
        // record_spec.
        const bool own = r.version == '2' && chance(rng, 50);
        layouts.push_back(own ? random_layout(rng) : shared);
        // One list per value field, sometimes one extra, and at least one when the layout has no
        // value field. value_slots, the largest count, bounds the output indices and is never 0.
        const std::size_t lists = layouts.back().value_fields + pick(rng, 2) + (layouts.back().value_fields == 0);
        value_slots = std::max(value_slots, lists);
        const double constant = one_of<double>(rng, {0.0, 2.5, -0.001, 1e10});
        r.channels.push_back(
            vxgen::channel{numbers[c], constant, random_processing(rng, lists),
                           own ? std::optional<std::string>(layouts.back().record_spec) : std::nullopt});
    }

    // About 20% of recordings are per-record, starting with {k}; the rest start with {t}.
    const bool per_record = chance(rng, 20);
    std::string output = per_record ? "{k}" : "{t}";
    for (std::uint64_t n = pick(rng, 8); n > 0; --n) {
        const std::string index = "[" + std::to_string(pick(rng, value_slots)) + "]";
        switch (pick(rng, 6)) {
        // 'k' is drawn only in per-record mode, as the fifth of "tTndk".
        case 0: output += ",{" + std::string(1, "tTndk"[pick(rng, per_record ? 5 : 4)]) + "}"; break;
        case 1: output += ",{ch" + index + "}"; break;
        // A number from 0 to 9 that may name no channel at all.
        case 2: output += ",{ch" + std::to_string(pick(rng, 10)) + index + "}"; break;
        default: {
            const std::int64_t number = one_of(rng, numbers);
            // Numbers above 9 are written as a bare {ch[...]}.
            output += number <= 9 ? ",{ch" + std::to_string(number) + index + "}" : ",{ch" + index + "}";
        }
        }
    }
    r.output_spec = output;

    // One payload per number (version 2 hands a shared number's payload to each of its channels).
    generated g;
    std::vector<std::vector<vxgen::chunk>> per_channel;
    for (std::size_t c = 0; c < channels; ++c) {
        // A number seen at an earlier position gets no payload of its own; the first channel with
        // it produces the data.
        if (std::find(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(c), numbers[c]) !=
            numbers.begin() + static_cast<std::ptrdiff_t>(c))
            continue;
        std::string payload;
        const std::uint64_t records = pick(rng, 300);
        for (std::uint64_t i = 0; i < records; ++i) {
            std::vector<std::pair<unsigned, std::uint64_t>> fields;
            for (const field_spec& f : layouts[c].fields) {
                // Each record has 0 to 299 fields drawn per layout; marker fields keep their fixed
                // bits.
                std::uint64_t bits = f.is_marker ? f.marker_bits : random_bits(rng, f);
                // About one marker in 3000 gets its lowest bit flipped, and g.corrupt records that
                // it happened.
                if (f.is_marker && pick(rng, 3000) == 0) {
                    bits ^= 1;
                    g.corrupt = true;
                }
                fields.emplace_back(f.width, bits);
            }
            payload += vxgen::pack(fields);
        }
        // Versions 1 and 2 tag chunks with the channel number, the others with the channel's
        // position.
        const std::int64_t chunk_channel =
            r.version == '1' || r.version == '2' ? numbers[c] : static_cast<std::int64_t>(c);
        per_channel.push_back(vxgen::split_into_chunks(chunk_channel, payload, 1 + pick(rng, 64)));
    }
    // Chunks of the channels interleave at random, each channel's in its own order.
    std::vector<std::size_t> next(per_channel.size(), 0);
    while (true) {
        std::vector<std::size_t> open;
        for (std::size_t c = 0; c < per_channel.size(); ++c)
            if (next[c] < per_channel[c].size()) open.push_back(c);
        if (open.empty()) break;
        const std::size_t c = one_of(rng, open);
        r.chunks.push_back(per_channel[c][next[c]++]);
    }
    g.bytes = vxgen::write(r);
    return g;
}

}  // namespace vxfr::testing
