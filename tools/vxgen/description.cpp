/*
 * Turns the keyword-per-line description text into a recording. parse_description reads the lines
 * in order, fills the recording's settings directly and keeps every data line aside. Only after
 * the last line does data_chunks parse the record spec, pack each channel's values with bit_packer
 * into one payload per channel, cut those payloads into chunks and interleave them. Any
 * std::invalid_argument raised while reading a line or packing a data line is rethrown as
 * description_error carrying that line's number.
 */
#include "tools/vxgen/description.h"

#include "tools/vxgen/bit_packer.h"
#include "tools/vxgen/record_layout.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace vxgen {

namespace {

// One data line held until the whole text is read, because the record spec that gives its values
// meaning may come on a later line; `line` is kept for error messages.
struct data_line {
    std::size_t line;
    std::int64_t channel;
    std::vector<std::string> values;
};

// The casts to unsigned char keep isspace defined for bytes above 127.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Takes the next blank-separated word off the front of `rest`, leaving `rest` at the character
// right after it.
std::string next_word(std::string_view& rest) {
    // Both searches may return npos; clamping to the size keeps substr and remove_prefix in range
    // and makes an exhausted `rest` yield an empty word. For "  12 abc": start 2, end 4, the word
    // is "12" and `rest` becomes " abc", still holding the blank before the next word.
    const std::size_t start = std::min(rest.find_first_not_of(" \t"), rest.size());
    const std::size_t end = std::min(rest.find_first_of(" \t", start), rest.size());
    std::string word(rest.substr(start, end - start));
    rest.remove_prefix(end);
    return word;
}

// The whole token must be a number; strtoll and strtoull skip leading blanks and accept a sign,
// which a value in a description has no use for beyond the one '-' of a signed number.
std::int64_t to_signed(std::string_view token, const char* what) {
    // Base 0 lets 0x hexadecimal and leading-0 octal through. strtoll leaves `end` at the
    // terminator of an empty string, so emptiness needs its own test; errno is cleared first
    // because strtoll only ever sets it, and ERANGE marks a value clamped to the long long limits.
    const std::string text(trim(token));
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno == ERANGE)
        throw std::invalid_argument(std::string(what) + " must be an integer, not \"" + text + "\"");
    return v;
}

std::uint64_t to_unsigned(std::string_view token, const char* what) {
    const std::string text(trim(token));
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // strtoull would accept "-1" and wrap it to the largest value, so any leading sign is refused
    // here.
    if (text.empty() || text[0] == '-' || text[0] == '+' || *end != '\0' || errno == ERANGE)
        throw std::invalid_argument(std::string(what) + " must be an unsigned integer, not \"" + text + "\"");
    return v;
}

double to_double(std::string_view token, const char* what) {
    const std::string text(trim(token));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The whole trimmed token must be consumed: "1.5x" stops strtod at 'x' and is refused.
    if (text.empty() || *end != '\0')
        throw std::invalid_argument(std::string(what) + " must be a number, not \"" + text + "\"");
    return v;
}

// For info_byte 300 this throws "info_byte must be at most 255"; the checks of to_unsigned come
// first.
std::uint64_t ranged(std::string_view token, const char* what, std::uint64_t most) {
    const std::uint64_t v = to_unsigned(token, what);
    if (v > most) throw std::invalid_argument(std::string(what) + " must be at most " + std::to_string(most));
    return v;
}

// The raw bits of one value for one field.
std::uint64_t field_bits(const field& f, const std::string& token) {
    // "-" takes the field's marker, or 0 when the field has none, and is never range-checked.
    if (token == "-") return f.marker.value_or(0);
    if (f.type == 'f') {
        const double v = to_double(token, "a float value");
        // A 64-bit float field takes the double's own bit pattern.
        if (f.width == 64) return std::bit_cast<std::uint64_t>(v);
        // Other float widths, such as f16, have no conversion here.
        if (f.width != 32) throw std::invalid_argument("float fields take values only at 32 or 64 bits");
        // Finite values beyond the float range are refused instead of becoming infinity in the
        // cast; inf and nan themselves pass.
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) throw std::invalid_argument(token + " does not fit f32");
        return std::bit_cast<std::uint32_t>(static_cast<float>(v));
    }
    const std::string field_name = std::string(1, f.type) + std::to_string(f.width);
    if (f.type == 's' || f.type == 'z') {
        const std::int64_t v = to_signed(token, "a signed value");
        if (f.width < 64) {
            // half is 2^(width-1): for s24 it is 8388608, so -8388608 to 8388607 fit. A zero-width
            // field shifts by 0 to avoid a negative shift and accepts only 0; 64-bit fields skip
            // the test since every int64 fits.
            const std::int64_t half = std::int64_t{1} << (f.width == 0 ? 0 : f.width - 1);
            const bool fits = f.width == 0 ? v == 0 : (v >= -half && v < half);
            if (!fits) throw std::invalid_argument(token + " does not fit " + field_name);
        }
        // A negative value becomes its 64-bit two's complement; the packer keeps the low width
        // bits, so -42 in s24 is written as 0xFFFFD6.
        return static_cast<std::uint64_t>(v);
    }
    const std::uint64_t v = to_unsigned(token, "an unsigned value");
    // Any bit at or above `width` means the value does not fit: 256 in u8 leaves 1 after the
    // shift. Width 64 is skipped because shifting a 64-bit value by 64 is undefined.
    if (f.width < 64 && (v >> f.width) != 0) throw std::invalid_argument(token + " does not fit " + field_name);
    return v;
}

// Callers pass at least one line, since spec errors are pinned on the first data line.
// record_bytes is called only for its check that the widths add up to whole bytes.
std::vector<chunk> data_chunks(const std::string& record_spec, const std::vector<data_line>& lines,
                               std::size_t chunk_bytes, const std::map<std::int64_t, std::size_t>& chunk_bytes_of) {
    std::vector<field> fields;
    try {
        fields = parse_record_layout(record_spec);
        record_bytes(fields);
    } catch (const std::invalid_argument& e) {
        throw description_error(lines.front().line, e.what());
    }

    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::string> payloads;
    for (const data_line& d : lines) {
        // Every field needs a token, markers and padding included; those can be "-".
        if (d.values.size() != fields.size())
            throw description_error(d.line, "a record of this spec takes " + std::to_string(fields.size()) +
                                                " values, not " + std::to_string(d.values.size()));
        // This test must come before payloads[] below, which inserts the key; `order` thus lists
        // channels by first appearance.
        if (!payloads.count(d.channel)) order.push_back(d.channel);
        // A fresh packer per record is enough because record_bytes has confirmed the widths total
        // whole bytes, so each record ends on a byte boundary.
        bit_packer packer(payloads[d.channel]);
        try {
            for (std::size_t i = 0; i < fields.size(); ++i)
                packer.put(fields[i].width, field_bits(fields[i], d.values[i]));
        } catch (const std::invalid_argument& e) {
            throw description_error(d.line, e.what());
        }
    }

    std::vector<std::vector<chunk>> per_channel;
    for (std::int64_t c : order) {
        // A channel_chunk_bytes entry for this channel overrides the shared chunk_bytes.
        const auto own = chunk_bytes_of.find(c);
        per_channel.push_back(
            split_into_chunks(c, payloads[c], own == chunk_bytes_of.end() ? chunk_bytes : own->second));
    }
    std::vector<chunk> chunks;
    // Turn k takes the k-th chunk of every channel in first-appearance order, and a channel with
    // fewer chunks drops out: chunks A0 A1 A2 on one channel and B0 on another give A0 B0 A1 A2.
    // The loop ends on the first turn that finds none.
    for (std::size_t turn = 0;; ++turn) {
        bool any = false;
        for (auto& list : per_channel)
            if (turn < list.size()) {
                chunks.push_back(std::move(list[turn]));
                any = true;
            }
        if (!any) return chunks;
    }
}

}  // namespace

recording parse_description(std::string_view text) {
    recording r;
    std::size_t chunk_bytes = 4096;
    std::map<std::int64_t, std::size_t> chunk_bytes_of;  // channels whose chunks differ
    std::vector<data_line> data;
    // Keywords outside `repeatable` may appear once; `seen` records those already given.
    std::set<std::string> seen;
    static const std::set<std::string> repeatable = {"channel", "text", "data", "channel_chunk_bytes"};

    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        // The last line may lack a newline: for "a\nb", "a" removes two characters, then "b" finds
        // no newline and removes only the one left, ending the loop.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank and '#' lines are skipped after counting, so reported numbers match the lines as
        // they stand in the text.
        if (trim(line).empty() || trim(line).front() == '#') continue;

        // The keyword ends at the first blank, so an indented line has an empty keyword and is
        // refused as unknown.
        const std::size_t gap = line.find_first_of(" \t");
        const std::string key(line.substr(0, gap));
        // The value starts after exactly one separator and is not trimmed, so text settings keep
        // any further spaces; a keyword alone gives an empty value.
        const std::string_view value = gap == std::string_view::npos ? std::string_view() : line.substr(gap + 1);
        if (!repeatable.count(key) && !seen.insert(key).second)
            throw description_error(line_number, key + " is given twice");
        try {
            if (key == "version") {
                // The trimmed value must be exactly one character: "3" is taken, "33" refused.
                if (trim(value).size() != 1) throw std::invalid_argument("version is one character");
                r.version = trim(value).front();
            } else if (key == "magic") {
                // Kept verbatim, trailing spaces included.
                r.magic = value;
            } else if (key == "info_byte") {
                r.info_byte = static_cast<std::uint8_t>(ranged(value, key.c_str(), 255));
            } else if (key == "info_number") {
                r.info_number = to_signed(value, key.c_str());
            } else if (key == "time_step") {
                r.time_step = to_double(value, key.c_str());
            } else if (key == "start_time") {
                r.start_time = to_signed(value, key.c_str());
            } else if (key == "time_offset") {
                r.time_offset = to_double(value, key.c_str());
            } else if (key == "record") {
                r.record_spec = value;
            } else if (key == "channel") {
                std::string_view rest = value;
                // For "0 1.5 *1e-6:*0.5" the words are "0" and "1.5" and `rest` is " *1e-6:*0.5";
                // substr(1) below drops the one blank next_word left in front, and with nothing
                // after the constant the processing spec is left as it was.
                const std::string number = next_word(rest);
                const std::string constant = next_word(rest);
                if (constant.empty())
                    throw std::invalid_argument("channel takes a number, a constant and a processing spec");
                channel c;
                c.number = to_signed(number, "a channel number");
                c.constant = to_double(constant, "a channel constant");
                if (!rest.empty()) c.processing_spec = rest.substr(1);
                r.channels.push_back(std::move(c));
            } else if (key == "output") {
                r.output_spec = value;
            } else if (key == "text") {
                // Text lines accumulate in order, each ending in "\r\n"; a bare "text" adds an
                // empty line.
                r.comment += value;
                r.comment += "\r\n";
            } else if (key == "chunk_bytes") {
                chunk_bytes = to_unsigned(value, key.c_str());
                if (chunk_bytes == 0) throw std::invalid_argument("chunk_bytes must be at least 1");
            } else if (key == "channel_chunk_bytes") {
                std::string_view rest = value;
                const std::int64_t number = to_signed(next_word(rest), "a channel number");
                const std::uint64_t bytes = to_unsigned(next_word(rest), key.c_str());
                if (bytes == 0) throw std::invalid_argument("channel_chunk_bytes must be at least 1");
                // A later entry for the same channel replaces an earlier one.
                chunk_bytes_of[number] = bytes;
            } else if (key == "header_length") {
                // ranged caps the value at 65535 before the narrowing cast.
                r.header_length = static_cast<std::uint16_t>(ranged(value, key.c_str(), 65535));
            } else if (key == "truncate_at") {
                r.truncate_at = to_unsigned(value, key.c_str());
            } else if (key == "data") {
                std::string_view rest = value;
                const std::string number = next_word(rest);
                if (number.empty()) throw std::invalid_argument("data takes a channel number and the record's values");
                std::vector<std::string> values;
                // Values run to the end of the line; their count is checked against the record
                // spec only later, in data_chunks.
                for (std::string word = next_word(rest); !word.empty(); word = next_word(rest)) values.push_back(word);
                data.push_back({line_number, to_signed(number, "a channel number"), std::move(values)});
            } else {
                throw std::invalid_argument("unknown keyword \"" + key + "\"");
            }
        } catch (const std::invalid_argument& e) {
            // Every parse error above leaves as description_error tagged with this line.
            throw description_error(line_number, e.what());
        }
    }
    // Chunks are built only now, so the record line may follow the data lines; without a record
    // line the empty spec fails to parse and the error names the first data line. With no data
    // lines the spec is never checked.
    if (!data.empty()) r.chunks = data_chunks(r.record_spec, data, chunk_bytes, chunk_bytes_of);
    return r;
}

}  // namespace vxgen
