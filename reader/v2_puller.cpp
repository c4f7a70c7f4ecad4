#include "reader/v2_puller.h"

#include "reader/error.h"

#include <capnp/any.h>
#include <capnp/serialize.h>
#include <kj/exception.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace vxfr {

namespace {

// A corrupt segment size or a pointer cycle must fail the message, not exhaust memory or the
// stack.
capnp::ReaderOptions message_options() {
    capnp::ReaderOptions options;
    options.traversalLimitInWords = 8388608;
    options.nestingLimit = 64;
    return options;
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
    if (list.getElementSize() == capnp::ElementSize::BIT)
        throw exception(error::unrecognised_format);
    return list.as<capnp::List<capnp::AnyStruct>>();
}

// Texts end at their first NUL, whatever the wire length says.
std::string text_field(const capnp::AnyStruct::Reader& s, unsigned index) {
    const capnp::Text::Reader text = pointer_field(s, index).getAs<capnp::Text>();
    const std::string_view view(text.begin(), text.size());
    return std::string(view.substr(0, view.find('\0')));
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
void V2Puller::read_message(Read&& read) {
    const quiet_runtime_log quiet;
    try {
        capnp::InputStreamMessageReader message(stream_, message_options());
        read(message.getRoot<capnp::AnyStruct>());
    } catch (const kj::Exception&) {
        std::FILE* input = stream_.file();
        if (std::ferror(input)) throw exception(error::io_failure);
        if (std::feof(input)) throw exception(error::end_of_file);
        throw exception(error::unrecognised_format);
    }
}

void V2Puller::pull_header(Reader::Header& header) {
    read_message([&header](const capnp::AnyStruct::Reader& root) {
        const capnp::AnyStruct::Reader h = struct_field(root, 0);
        header.info_byte = data_field<std::uint8_t>(h, 0);
        header.info_number = data_field<std::int16_t>(h, 2);
        header.time_step = data_field<double>(h, 8);
        header.start_time = data_field<std::int64_t>(h, 16);
        header.time_offset = data_field<double>(h, 24);
        for (const capnp::AnyStruct::Reader c : struct_list_field(h, 0)) {
            header.channels.push_back(
                ChannelSpec{data_field<std::int8_t>(c, 0), data_field<double>(c, 8), text_field(c, 0), text_field(c, 1)});
            // Header derivation refuses the first channel without a record spec, whatever follows
            // it. A list of empty structs claims millions of such channels in a few bytes of file,
            // and copying them all would cost seconds and hundreds of megabytes for nothing.
            if (header.channels.back().record_spec.empty()) break;
        }
        header.output_spec = text_field(h, 1);
        header.comment = text_field(h, 2);
    });
}

void V2Puller::pull_data(std::vector<Parsed>& parsed) {
    read_message([this, &parsed](const capnp::AnyStruct::Reader& root) {
        const capnp::AnyStruct::Reader chunk = struct_field(root, 0);
        const std::int8_t number = data_field<std::int8_t>(chunk, 0);
        const capnp::Data::Reader payload = pointer_field(chunk, 0).getAs<capnp::Data>();
        // Several header channels may share a number; each gets its own copy of the payload.
        for (Parsed& state : parsed) {
            if (state.number != number) continue;
            metrics_->bytes_buffered += payload.size();
            state.queue.put(payload.begin(), payload.size());
        }
    });
}

}  // namespace vxfr
