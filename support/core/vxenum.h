#pragma once
// Enumerations whose values can be listed and whose enumerator names exist as text.
// An enumeration opts in by specialising vxenum::traits with a constexpr array `entries` of
// {value, "name"} pairs in declaration order.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace vxenum {

template <typename E>
struct entry {
    E value;
    std::string_view name;
};

template <typename E>
struct traits;  // specialise: static constexpr std::array<entry<E>, N> entries{...};

template <typename E>
constexpr auto all_values() {
    constexpr auto& entries = traits<E>::entries;
    std::array<E, entries.size()> values{};
    for (std::size_t i = 0; i < entries.size(); ++i) values[i] = entries[i].value;
    return values;
}

// The enumerator's name, or an empty text for a value outside the list.
template <typename E>
constexpr std::string_view name(E value) {
    for (const auto& e : traits<E>::entries)
        if (e.value == value) return e.name;
    return {};
}

// The value whose name equals `text` byte for byte.
template <typename E>
constexpr std::optional<E> from_name(std::string_view text) {
    for (const auto& e : traits<E>::entries)
        if (e.name == text) return e.value;
    return std::nullopt;
}

}  // namespace vxenum
