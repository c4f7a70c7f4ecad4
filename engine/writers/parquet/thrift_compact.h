#pragma once
// Writes Thrift structs in the compact protocol, as far as a Parquet footer needs: integers,
// booleans, binaries, nested structs and lists of those. Fields must be given in increasing order
// within a struct; the caller knows the schema, so nothing here checks it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vxfr {

class thrift_compact {
public:
    // The compact protocol's type codes, as field headers and list headers carry them.
    enum class type : std::uint8_t {
        boolean_true = 1,
        boolean_false = 2,
        i32 = 5,
        i64 = 6,
        binary = 8,
        list = 9,
        structure = 12,
    };

    void field_i32(std::int16_t id, std::int32_t value);
    void field_i64(std::int16_t id, std::int64_t value);
    void field_bool(std::int16_t id, bool value);
    void field_binary(std::int16_t id, std::string_view bytes);
    // A field holding a struct; its fields follow, then end_struct().
    void begin_struct(std::int16_t id);
    // A field holding a list of `size` elements of type `element`, which follow.
    void begin_list(std::int16_t id, type element, std::size_t size);

    void element_i32(std::int32_t value);
    void element_binary(std::string_view bytes);
    // A struct element of a list; its fields follow, then end_struct().
    void begin_element_struct();

    // Ends the innermost struct begun, or the outermost one, the message itself.
    void end_struct();

    const std::string& bytes() const { return out_; }

private:
    void field_header(std::int16_t id, type field_type);
    void varint(std::uint64_t value);
    void zigzag(std::int64_t value);

    std::string out_;
    std::int16_t last_id_ = 0;
    std::vector<std::int16_t> enclosing_ids_;  // the last field id of each struct begun around this one
};

}  // namespace vxfr
