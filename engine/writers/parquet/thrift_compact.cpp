#include "engine/writers/parquet/thrift_compact.h"

namespace vxfr {

void thrift_compact::varint(std::uint64_t value) {
    while (value >= 0x80) {
        out_ += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out_ += static_cast<char>(value);
}

void thrift_compact::zigzag(std::int64_t value) {
    varint((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

// A field id up to 15 past the last one fits in the header byte beside the type; any other id
// follows the type byte on its own, as a zigzag varint.
void thrift_compact::field_header(std::int16_t id, type field_type) {
    const int delta = id - last_id_;
    if (delta > 0 && delta <= 15) {
        out_ += static_cast<char>((delta << 4) | static_cast<int>(field_type));
    } else {
        out_ += static_cast<char>(field_type);
        zigzag(id);
    }
    last_id_ = id;
}

void thrift_compact::field_i32(std::int16_t id, std::int32_t value) {
    field_header(id, type::i32);
    zigzag(value);
}

void thrift_compact::field_i64(std::int16_t id, std::int64_t value) {
    field_header(id, type::i64);
    zigzag(value);
}

// A boolean field is its header alone: the type says the value.
void thrift_compact::field_bool(std::int16_t id, bool value) {
    field_header(id, value ? type::boolean_true : type::boolean_false);
}

void thrift_compact::field_binary(std::int16_t id, std::string_view bytes) {
    field_header(id, type::binary);
    element_binary(bytes);
}

void thrift_compact::begin_struct(std::int16_t id) {
    field_header(id, type::structure);
    begin_element_struct();
}

void thrift_compact::begin_list(std::int16_t id, type element, std::size_t size) {
    field_header(id, type::list);
    if (size < 15) {
        out_ += static_cast<char>((size << 4) | static_cast<std::size_t>(element));
    } else {
        out_ += static_cast<char>(0xF0 | static_cast<int>(element));
        varint(size);
    }
}

void thrift_compact::element_i32(std::int32_t value) { zigzag(value); }

void thrift_compact::element_binary(std::string_view bytes) {
    varint(bytes.size());
    out_.append(bytes);
}

void thrift_compact::begin_element_struct() {
    enclosing_ids_.push_back(last_id_);
    last_id_ = 0;
}

void thrift_compact::end_struct() {
    out_ += '\0';
    if (!enclosing_ids_.empty()) {
        last_id_ = enclosing_ids_.back();
        enclosing_ids_.pop_back();
    }
}

}  // namespace vxfr
