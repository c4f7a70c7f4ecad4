#pragma once
// cpprintf: snprintf into a string that grows to fit, with one more conversion: "%@" takes a
// text argument (vx::string, std::string or a C string) and prints it like "%s".
//
// Numbers and pointers are passed on unchanged. Other text types join by specialising
// vx::printf_text<T> with a static `std::string utf8(const T&)` (see support/qt/cpprintf_qstring.h).
// If the C library reports an encoding error the result is empty.

#include "support/core/vx_string.h"

#include <string>
#include <type_traits>
#include <utility>

namespace vx {

template <typename T>
struct printf_text;  // specialise for a text type

template <>
struct printf_text<vx::string> {
    static const char* utf8(const vx::string& text) noexcept { return text.c_str(); }
};

template <>
struct printf_text<std::string> {
    static const char* utf8(const std::string& text) noexcept { return text.c_str(); }
};

namespace detail {

// Traits rather than concepts: Qt 6.4's moc cannot parse concept definitions.
template <typename T, typename = void>
inline constexpr bool is_printf_text = false;
template <typename T>
inline constexpr bool is_printf_text<T, std::void_t<decltype(printf_text<T>::utf8(std::declval<const T&>()))>> = true;

template <typename T>
inline constexpr bool is_printf_argument = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T> ||
                                           std::is_null_pointer_v<T> || is_printf_text<T>;

// What goes into the C argument list for one argument: a text becomes a C string (a pointer into
// the argument itself, or into a converted copy that lives until the end of the cpprintf call);
// anything else passes unchanged, arrays as pointers.
template <typename T>
auto printf_pass(const T& argument) {
    if constexpr (is_printf_text<T>)
        return printf_text<T>::utf8(argument);
    else
        return argument;
}

inline const char* printf_c_string(const std::string& converted) noexcept { return converted.c_str(); }
// clang-format 14 misreads requires-clauses (it glues "noexcept" and "&&..." wrongly).
// clang-format off
template <typename T>
    requires(!std::is_same_v<T, std::string>)
T printf_c_string(T value) noexcept {
    return value;
}
// clang-format on

// Rewrites every "%@" of `format` to "%s", leaving "%%" and every other conversion alone.
std::string printf_rewrite_format(const char* format);

// Formats the already rewritten format with C variadic arguments.
vx::string printf_format(const char* rewritten_format, ...);

}  // namespace detail

// clang-format off
template <typename... Args>
    requires(detail::is_printf_argument<std::decay_t<Args>> && ...)
// clang-format on
vx::string cpprintf(const char* format, const Args&... args) {
    const std::string rewritten = detail::printf_rewrite_format(format);
    return detail::printf_format(rewritten.c_str(), detail::printf_c_string(detail::printf_pass(args))...);
}

}  // namespace vx
