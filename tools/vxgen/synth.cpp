/*
 * Generates a synthetic recording from options: synth_header validates them and builds the header,
 * and synth streams the header bytes followed by chunks of pseudo-random records, one chunk per
 * channel in turn. Output goes to the sink whenever the buffer passes about 1 MiB. Each channel
 * keeps a queue of packed bytes topped up to one chunk, so memory stays bounded by the buffer plus
 * about one chunk per channel whatever the record count.
 */
#include "tools/vxgen/synth.h"

#include "tools/vxgen/bit_packer.h"
#include "tools/vxgen/record_layout.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <vector>

namespace vxgen {

namespace {

// Output is handed to the sink once it reaches this size.
constexpr std::size_t flush_bytes = std::size_t{1} << 20;

// splitmix64: tiny state, good enough spread, and the same sequence on every machine.
class random_bits {
public:
    explicit random_bits(std::uint64_t seed) : state_(seed) {}
    // Each call adds a fixed increment to the state and scrambles the sum with shifts and
    // multiplies; the returned value is that scramble, not the state.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform in [-1000, 1000): float fields get finite, printable values rather than NaNs.
    double next_value() { return static_cast<double>(next() >> 11) * 0x1p-53 * 2000.0 - 1000.0; }

private:
    std::uint64_t state_;
};

// Version-1 channels count from 1, so index 0 becomes channel 1; other versions use the index.
std::int64_t channel_number(const synth_options& o, unsigned index) { return o.version == '1' ? index + 1 : index; }

// Markers write their value, padding zeros, f32 and f64 fields finite values in [-1000, 1000);
// every other field takes 64 random bits, of which the packer keeps the low width.
void append_record(std::string& out, const std::vector<field>& fields, random_bits& random) {
    bit_packer packer(out);
    for (const field& f : fields) {
        std::uint64_t bits = 0;
        if (f.marker) {
            bits = *f.marker;
        } else if (f.type == 'p') {
            bits = 0;
        } else if (f.type == 'f' && f.width == 64) {
            bits = std::bit_cast<std::uint64_t>(random.next_value());
        } else if (f.type == 'f' && f.width == 32) {
            bits = std::bit_cast<std::uint32_t>(static_cast<float>(random.next_value()));
        } else {
            bits = random.next();
        }
        packer.put(f.width, bits);
    }
}

}  // namespace

recording synth_header(const synth_options& o) {
    // The version-1 limits are checked first so their narrower range gets its own message.
    if (o.version == '1' && (o.channels < 1 || o.channels > 8))
        throw std::invalid_argument("version 1 holds 1 to 8 channels");
    if (o.channels < 1 || o.channels > 255) throw std::invalid_argument("channels must be 1 to 255");
    if (o.chunk_bytes == 0) throw std::invalid_argument("chunk bytes must be at least 1");
    if (o.version == '1' && o.chunk_bytes > 65535)
        throw std::invalid_argument("version-1 chunks hold at most 65535 bytes");
    const std::vector<field> fields = parse_record_layout(o.record_spec);
    // parse_record_layout and record_bytes throw on unreadable specs or partial bytes; a zero-byte
    // record is refused as well.
    if (record_bytes(fields) == 0) throw std::invalid_argument("a record must hold at least one byte");
    const std::size_t values = value_fields(fields);

    recording r;
    r.version = o.version;
    r.time_step = 0.001;
    r.start_time = 1773480413;  // 2026-03-14 09:26:53 UTC, in seconds
    r.record_spec = o.record_spec;

    std::string processing;
    // One "*0.001" step per value field, joined by ':': two value fields give "*0.001:*0.001".
    for (std::size_t i = 0; i < values; ++i) processing += i == 0 ? "*0.001" : ":*0.001";
    std::string output = "{t:.6f}";
    std::string names = "% Time";
    for (unsigned i = 0; i < o.channels; ++i) {
        const std::int64_t number = channel_number(o, i);
        r.channels.push_back({number, 0.0, o.processing.value_or(processing), {}});
        // Channels above 9 keep their header entry but get no output columns or names. Two
        // channels of "<s16:u16" give "{t:.6f},{ch0[0]},{ch0[1]},{ch1[0]},{ch1[1]}".
        if (number > 9) continue;  // the output spec names channels by one digit
        for (std::size_t v = 0; v < values; ++v) {
            output += ",{ch" + std::to_string(number) + "[" + std::to_string(v) + "]}";
            names += ", ch" + std::to_string(number) + "_" + std::to_string(v);
        }
    }
    r.comment = "% Synthetic recording, seed " + std::to_string(o.seed) + "\r\n% Acquired 2026-03-14 09:26:53\r\n";
    if (o.output_spec) {
        r.output_spec = *o.output_spec;
    } else {
        // The column names line goes into the comment only with the generated output spec, which
        // it describes.
        r.output_spec = output;
        r.comment += names + "\r\n";
    }
    return r;
}

void synth(const synth_options& o, const std::function<void(std::string_view)>& sink) {
    // Building the header first validates the options before any byte is produced.
    const recording r = synth_header(o);
    const std::vector<field> fields = parse_record_layout(o.record_spec);
    random_bits random(o.seed);

    std::string out = header_bytes(r);
    // The buffer is flushed after the first chunk that takes it to flush_bytes, so it holds at
    // most that plus one chunk and its framing.
    out.reserve(flush_bytes + o.chunk_bytes + 64);
    // pending holds each channel's packed bytes not yet chunked, offsets the payload bytes already
    // emitted per channel and left the records still to generate.
    std::vector<std::string> pending(o.channels);
    std::vector<std::uint64_t> offsets(o.channels, 0);
    std::vector<std::uint64_t> left(o.channels, o.records);
    // One chunk object serves every chunk, so its payload storage is reused.
    chunk c;

    // One chunk per channel in turn; records run on from one chunk into the next.
    for (bool more = true; more;) {
        more = false;
        for (unsigned i = 0; i < o.channels; ++i) {
            std::string& queue = pending[i];
            // Records are generated until a chunk's worth is queued: with 3-byte records and
            // 4096-byte chunks, 1366 records give 4098 bytes, 4096 go out and 2 carry into the
            // next chunk.
            for (; left[i] > 0 && queue.size() < o.chunk_bytes; --left[i]) append_record(queue, fields, random);
            // A channel whose records and queue are used up is skipped.
            if (queue.empty()) continue;
            const std::size_t n = std::min(o.chunk_bytes, queue.size());
            c.channel = r.channels[i].number;
            c.offset = offsets[i];
            c.payload.assign(queue, 0, n);
            append_chunk(out, r.version, c);
            queue.erase(0, n);
            offsets[i] += n;
            // The outer loop repeats while any channel still produced a chunk.
            more = true;
            if (out.size() >= flush_bytes) {
                sink(out);
                out.clear();
            }
        }
    }
    // Whatever is left below the threshold goes out last.
    if (!out.empty()) sink(out);
}

}  // namespace vxgen
