#include "reader/v2_puller.h"

#include "reader/deferred_payload.h"
#include "support/core/error.h"
#include "support/core/file_position.h"

#include <capnp/any.h>
#include <capnp/serialize.h>
#include <kj/exception.h>

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vxfr {

namespace {

// The runtime reads a message whole before it can be looked at, so its size is all that bounds
// the memory one message takes. A header holds at most 12 channels' specifications, the output
// specification and the comment: 16 MB is far above any real one, while a list of millions of
// channel entries would otherwise be read whole before the second entry is refused.
constexpr std::uint64_t header_limit_mb = 16;
constexpr std::uint64_t chunk_limit_mb = 64;
constexpr unsigned most_segments = 512;  // the runtime refuses more

// A corrupt segment size or a pointer cycle must fail the message, not exhaust memory or the
// stack.
capnp::ReaderOptions message_options(std::uint64_t limit_bytes) {
    capnp::ReaderOptions options;
    options.traversalLimitInWords = limit_bytes / sizeof(capnp::word);
    options.nestingLimit = 64;
    return options;
}

bool is_too_large(const kj::Exception& e) {
    return std::string_view(e.getDescription().cStr()).find("Message is too large") != std::string_view::npos;
}

// The field at byte `offset` of the struct's data section, little-endian as on the wire. Older
// writers send shorter sections; a field beyond the end reads as 0.
template <typename T>
T data_field(const capnp::AnyStruct::Reader& s, std::size_t offset) {
    using bits_t = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                      std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint64_t>>;
    static_assert(sizeof(bits_t) == sizeof(T));
    const kj::ArrayPtr<const kj::byte> data = s.getDataSection();
    if (offset + sizeof(T) > data.size()) return T{};
    bits_t bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits = static_cast<bits_t>(bits | bits_t{data[offset + i]} << (8 * i));
    return std::bit_cast<T>(bits);
}

// Pointer `index` of the struct; one beyond a short pointer section reads as null, which every
// getAs below turns into an empty struct, list, text or data.
capnp::AnyPointer::Reader pointer_field(const capnp::AnyStruct::Reader& s, unsigned index) {
    const capnp::List<capnp::AnyPointer>::Reader pointers = s.getPointerSection();
    return index < pointers.size() ? pointers[index] : capnp::AnyPointer::Reader();
}

capnp::AnyStruct::Reader struct_field(const capnp::AnyStruct::Reader& s, unsigned index) {
    return pointer_field(s, index).getAs<capnp::AnyStruct>();
}

// A list of channel structs. Like the runtime's own struct-list reader, this takes a list of
// primitives or pointers as structs of that one field, and refuses a list of bits.
capnp::List<capnp::AnyStruct>::Reader struct_list_field(const capnp::AnyStruct::Reader& s, unsigned index) {
    const capnp::AnyList::Reader list = pointer_field(s, index).getAs<capnp::AnyList>();
    if (list.getElementSize() == capnp::ElementSize::BIT) throw exception(error::unrecognised_format);
    return list.as<capnp::List<capnp::AnyStruct>>();
}

// Texts end at their first NUL, whatever the wire length says.
std::string text_field(const capnp::AnyStruct::Reader& s, unsigned index) {
    const capnp::Text::Reader text = pointer_field(s, index).getAs<capnp::Text>();
    const std::string_view view(text.begin(), text.size());
    return std::string(view.substr(0, view.find('\0')));
}

// Where `at`, a byte inside one of the message's segments, lies in the file, counted from the
// message's start. The segments follow the segment table in order; asking for each makes the
// runtime read them all, so the input then stands at the message's end and the table's size is
// what remains of the message.
std::optional<std::uint64_t> offset_in_message(capnp::MessageReader& message, std::FILE* input,
                                               std::uint64_t message_start, const kj::byte* at) {
    std::uint64_t segment_bytes = 0;
    std::optional<std::uint64_t> before_at;
    for (unsigned id = 0; id < most_segments; ++id) {
        const kj::ArrayPtr<const capnp::word> segment = message.getSegment(id);
        const auto* begin = reinterpret_cast<const kj::byte*>(segment.begin());
        if (segment.size() > 0 && at >= begin && at < begin + segment.size() * sizeof(capnp::word))
            before_at = segment_bytes + static_cast<std::uint64_t>(at - begin);
        segment_bytes += segment.size() * sizeof(capnp::word);
    }
    if (!before_at) return std::nullopt;
    const std::uint64_t table_bytes = vx_ftell(input) - message_start - segment_bytes;
    return table_bytes + *before_at;
}

// A message's size as its segment table declares it.
struct declared_size {
    std::uint64_t table_bytes;
    std::uint64_t segment_bytes;
};

// Nothing when the table is cut short or has more segments than the runtime takes, which the
// runtime then refuses itself. The table is looked at, not taken: the runtime still reads it.
std::optional<declared_size> declared_message_size(FilePointerInputStream& stream) {
    static_assert(std::endian::native == std::endian::little, "the table's sizes are read as they lie");
    std::uint32_t sizes[1 + most_segments];
    if (stream.look_ahead(sizes, sizeof(std::uint32_t)) < sizeof(std::uint32_t)) return std::nullopt;
    const std::uint64_t segments = std::uint64_t{sizes[0]} + 1;
    if (segments > most_segments) return std::nullopt;
    const std::size_t table = (1 + segments) * sizeof(std::uint32_t);
    const std::size_t rest = table - sizeof(std::uint32_t);
    if (stream.look_ahead(sizes + 1, rest) < rest) return std::nullopt;
    std::uint64_t words = 0;
    for (std::uint64_t i = 1; i <= segments; ++i) words += sizes[i];
    // The table is padded to a whole word.
    return declared_size{(table + 7) / 8 * sizeof(capnp::word), words * sizeof(capnp::word)};
}

// A message that fails while the runtime is unwinding, typically a stream that ends inside the
// segments still to be skipped, makes the runtime write a log line to standard error instead of
// raising. The failure reaches our caller as our own exception; the line would only be noise.
class quiet_runtime_log : public kj::ExceptionCallback {
public:
    void logMessage(kj::LogSeverity, const char*, int, int, kj::String&&) override {}
};

}  // namespace

// The runtime raises its own exception type, which the reader would not recognise as the end of
// the data; each becomes ours: a stream that ended inside the message is code 2, any other
// message we cannot take apart code 6. A read error of the file is code 3 even when the runtime
// swallowed it while unwinding.
template <typename Read>
void V2Puller::read_message(const char* what, std::uint64_t limit_mb, std::optional<std::uint64_t> file_left,
                            Read&& read) {
    const quiet_runtime_log quiet;
    const std::uint64_t limit_bytes = limit_mb << 20;
    std::FILE* input = stream_.file();
    // A message cannot reach past the end of the file: a segment table claiming more would have
    // its buffer allocated for bytes that never come. Only the table is held to the file; the
    // runtime's limit also bounds traversal, which pointers into one another may run past the
    // message's bytes, and a pipe has no size to bound it by, so both stay at the same limit and
    // read the same rows.
    if (file_left) {
        const std::optional<declared_size> declared = declared_message_size(stream_);
        // Larger than the limit is the runtime's refusal, the same from a pipe.
        if (declared && declared->table_bytes + declared->segment_bytes > *file_left &&
            declared->segment_bytes <= limit_bytes) {
            // Consumed as a message cut short by the end of the file is, without holding it.
            stream_.drop_look_ahead();
            metrics_->bytes_read += *file_left;
            vx_fseek(input, 0, SEEK_END);
            throw exception(error::end_of_file);
        }
    }
    try {
        capnp::InputStreamMessageReader message(stream_, message_options(limit_bytes));
        read(message);
    } catch (const kj::Exception& e) {
        if (std::ferror(input)) throw stream_.read_failure();
        if (is_too_large(e))
            throw exception(error::unrecognised_format,
                            std::string(what) + " is larger than " + std::to_string(limit_mb) + " MB");
        if (std::feof(input)) throw exception(error::end_of_file);
        throw exception(error::unrecognised_format);
    }
}

void V2Puller::pull_header(Reader::Header& header) {
    // Not bound by the file: the runtime's one limit also bounds how much of the message may be
    // traversed, which a list of empty structs runs up without taking room in the file.
    read_message("The header", header_limit_mb, std::nullopt, [&header](capnp::MessageReader& message) {
        const capnp::AnyStruct::Reader h = struct_field(message.getRoot<capnp::AnyStruct>(), 0);
        header.info_byte = data_field<std::uint8_t>(h, 0);
        header.info_number = data_field<std::int16_t>(h, 2);
        header.time_step = data_field<double>(h, 8);
        header.start_time = data_field<std::int64_t>(h, 16);
        header.time_offset = data_field<double>(h, 24);
        // A list of empty structs claims millions of channels in a few bytes of file, and copying
        // them all would cost seconds and hundreds of megabytes for nothing. So the list is read
        // only up to the first channel that header derivation refuses whatever follows it: one
        // without a record spec or without a value table. A number listed twice would have every
        // chunk of that number decoded into one table twice; it is refused before anything is
        // copied for it.
        std::bitset<256> listed;
        for (const capnp::AnyStruct::Reader c : struct_list_field(h, 0)) {
            const std::int8_t number = data_field<std::int8_t>(c, 0);
            if (listed.test(static_cast<std::uint8_t>(number)))
                throw exception(error::unrecognised_format, "Channel " + std::to_string(number) + " is listed twice");
            listed.set(static_cast<std::uint8_t>(number));
            header.channels.push_back(
                ChannelSpec{number, data_field<double>(c, 8), text_field(c, 0), text_field(c, 1)});
            if (header.channels.back().record_spec.empty() || !has_value_table(number)) break;
        }
        header.output_spec = text_field(h, 1);
        header.comment = text_field(h, 2);
    });
}

void V2Puller::pull_data(std::vector<Parsed>& parsed) {
    chunk_ = {metrics_->bytes_read, std::nullopt, std::nullopt};
    std::FILE* input = stream_.file();
    // Only a seekable input can leave payloads in the file; the others are never asked where they are.
    const bool may_defer = std::any_of(parsed.begin(), parsed.end(), [](const Parsed& p) { return p.may_defer; });
    // Each ask for the position is a system call: only made where it is used.
    // The size is known only for a seekable input.
    const std::uint64_t size = metrics_->file_size;
    const std::uint64_t message_start = may_defer || size != 0 ? vx_ftell(input) : 0;
    std::optional<std::uint64_t> file_left;
    if (size != 0) file_left = size - std::min(size, message_start);
    read_message("A data chunk", chunk_limit_mb, file_left, [&](capnp::MessageReader& message) {
        const capnp::AnyStruct::Reader chunk = struct_field(message.getRoot<capnp::AnyStruct>(), 0);
        const std::int8_t number = data_field<std::int8_t>(chunk, 0);
        const capnp::Data::Reader payload = pointer_field(chunk, 0).getAs<capnp::Data>();
        for (Parsed& state : parsed) {
            if (state.number != number) continue;
            metrics_->bytes_buffered += payload.size();
            std::optional<std::uint64_t> offset;
            if (payload.size() > 0 && should_defer(state))
                offset = offset_in_message(message, input, message_start, payload.begin());
            if (offset) {
                // A message holds at most chunk_limit_mb, far below 4 GB.
                defer_payload_at(state, message_start + *offset, static_cast<std::uint32_t>(payload.size()));
            } else {
                state.queue.put(payload.begin(), payload.size());
            }
            return;
        }
    });
}

}  // namespace vxfr
