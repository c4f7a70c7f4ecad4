#include "support/core/cpprintf.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

namespace vx::detail {

std::string printf_rewrite_format(const char* format) {
    // A conversion ends at the first character of this set; flags, widths, precisions and '*'
    // are not in it and are passed over. A length modifier ends the scan too, and the rest of
    // its conversion is then plain text to the scan, which is all it needs to be.
    static constexpr const char* conversion_end = "%hljztLcsdioxXufFeEaAgGnp@";
    std::string result = format ? format : "";
    std::size_t at = 0;
    while ((at = result.find('%', at)) != std::string::npos) {
        const std::size_t end = result.find_first_of(conversion_end, at + 1);
        if (end == std::string::npos) break;
        if (result[end] == '@') result[end] = 's';
        at = end + 1;
    }
    return result;
}

// The format is built at run time by design, so the compiler cannot check it against the
// arguments; cpprintf's constraints keep the arguments to the types printf can take.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
vx::string printf_format(const char* rewritten_format, ...) {
    va_list arguments;
    va_start(arguments, rewritten_format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, rewritten_format, measuring);
    va_end(measuring);
    std::string text;
    if (length > 0) {
        text.assign(static_cast<std::size_t>(length), '\0');
        // Writing the terminating NUL over the string's own terminator is allowed.
        std::vsnprintf(text.data(), text.size() + 1, rewritten_format, arguments);
    }
    va_end(arguments);
    return vx::string(std::move(text));
}
#pragma GCC diagnostic pop

}  // namespace vx::detail
