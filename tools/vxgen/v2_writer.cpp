/*
 * Writes version-2 files as Cap'n Proto messages built without a schema: the header and each chunk
 * are untyped structs whose data and pointer section sizes come from the recording or chunk, and
 * fields are put in at fixed byte offsets and pointer slots. A field that falls outside its
 * section is left out, so the same code writes shorter and longer struct shapes. The header is the
 * magic and version character followed by one serialized message; each chunk is one more message
 * appended to the output.
 */
#include "tools/vxgen/layout.h"

#include <capnp/any.h>
#include <capnp/message.h>
#include <capnp/serialize.h>
#include <kj/io.h>

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace vxgen::detail {

namespace {

// Channel numbers travel as one signed byte.
std::uint8_t channel_byte(std::int64_t number, const char* what) {
    // INT8_MIN and INT8_MAX bound a signed byte; -1 is stored as 0xFF.
    if (number < INT8_MIN || number > INT8_MAX)
        throw std::invalid_argument(std::string(what) + " must be -128 to 127, not " + std::to_string(number));
    return static_cast<std::uint8_t>(number);
}

// Stores the low `size` bytes of `bits` little-endian at `offset` of a data section that holds
// them; a struct written shorter simply lacks the field.
void put_field(kj::ArrayPtr<kj::byte> data, std::size_t offset, std::size_t size, std::uint64_t bits) {
    // A one-word data section, eight bytes, cannot hold a field at offset 8, which is then
    // dropped.
    if (offset + size > data.size()) return;
    // Byte i takes bits 8i to 8i+7, least significant first.
    for (std::size_t i = 0; i < size; ++i) data[offset + i] = static_cast<kj::byte>(bits >> (8 * i));
}

void put_text(capnp::List<capnp::AnyPointer>::Builder pointers, unsigned index, const std::string& text) {
    if (index < pointers.size()) pointers[index].setAs<capnp::Text>(capnp::Text::Reader(text.data(), text.size()));
}

// The root of both message kinds holds nothing but the pointer to the header or data struct.
capnp::AnyStruct::Builder init_body(capnp::MessageBuilder& message, struct_size size) {
    capnp::AnyStruct::Builder root = message.getRoot<capnp::AnyPointer>().initAsAnyStruct(0, 1);
    return root.getPointerSection()[0].initAsAnyStruct(size.data_words, size.pointers);
}

void append_message(std::string& out, capnp::MessageBuilder& message) {
    kj::VectorOutputStream stream;
    // writeMessage puts the segment table before the words, so each message can be read back on
    // its own.
    capnp::writeMessage(stream, message);
    const kj::ArrayPtr<kj::byte> bytes = stream.getArray();
    out.append(reinterpret_cast<const char*>(bytes.begin()), bytes.size());
}

}  // namespace

std::string v2_header(const recording& r) {
    // Every channel number is checked up front, even when the header has no room for a channel
    // list.
    for (const channel& c : r.channels) channel_byte(c.number, "version-2 channel number");

    capnp::MallocMessageBuilder message;
    capnp::AnyStruct::Builder header = init_body(message, r.v2_header_struct);
    const kj::ArrayPtr<kj::byte> data = header.getDataSection();
    put_field(data, 0, 1, r.info_byte);
    // info_number keeps only its low 16 bits, at offset 2.
    put_field(data, 2, 2, static_cast<std::uint64_t>(r.info_number));
    put_field(data, 8, 8, std::bit_cast<std::uint64_t>(r.time_step));
    put_field(data, 16, 8, static_cast<std::uint64_t>(r.start_time));
    put_field(data, 24, 8, std::bit_cast<std::uint64_t>(r.time_offset));

    capnp::List<capnp::AnyPointer>::Builder pointers = header.getPointerSection();
    // The channel list goes into pointer slot 0 only if the header struct has pointers at all.
    if (pointers.size() > 0) {
        const struct_size size = r.v2_channel_struct;
        capnp::List<capnp::AnyStruct>::Builder list =
            pointers[0].initAsListOfAnyStruct(size.data_words, size.pointers, static_cast<unsigned>(r.channels.size()));
        for (unsigned i = 0; i < list.size(); ++i) {
            const channel& c = r.channels[i];
            capnp::AnyStruct::Builder element = list[i];
            put_field(element.getDataSection(), 0, 1, channel_byte(c.number, "version-2 channel number"));
            put_field(element.getDataSection(), 8, 8, std::bit_cast<std::uint64_t>(c.constant));
            // A channel's own record spec, when set, takes the place of the shared one.
            put_text(element.getPointerSection(), 0, c.record_spec.value_or(r.record_spec));
            put_text(element.getPointerSection(), 1, c.processing_spec);
        }
    }
    // Output spec and comment occupy pointer slots 1 and 2; put_text drops them when the section
    // is shorter.
    put_text(pointers, 1, r.output_spec);
    put_text(pointers, 2, r.comment);

    std::string out = r.magic;
    out += r.version;
    append_message(out, message);
    return out;
}

void append_v2_chunk(std::string& out, const chunk& c) {
    capnp::MallocMessageBuilder message;
    capnp::AnyStruct::Builder body = init_body(message, c.v2_struct);
    // The chunk body carries the channel byte at offset 0 and the payload as Data in pointer slot
    // 0.
    put_field(body.getDataSection(), 0, 1, channel_byte(c.channel, "version-2 chunk channel"));
    capnp::List<capnp::AnyPointer>::Builder pointers = body.getPointerSection();
    if (pointers.size() > 0)
        pointers[0].setAs<capnp::Data>(
            capnp::Data::Reader(reinterpret_cast<const kj::byte*>(c.payload.data()), c.payload.size()));
    append_message(out, message);
}

}  // namespace vxgen::detail
