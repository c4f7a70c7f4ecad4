/*
 * Maps error codes to their main texts and builds the exceptions that carry them: every message is
 * prefixed with its numeric code, and platform failures append errno and its strerror text. A
 * compile-time check ties the text table to the enum, and side_of() reads a what() string back to
 * decide whether a failure lies with the input, the outputs or a cancellation.
 */
#include "support/core/error.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

namespace vxfr {

namespace {

// Example: code 6 with "Bad header" gives "6: Bad header".
std::string with_code(error code, const std::string& message) {
    return std::to_string(static_cast<std::int32_t>(code)) + ": " + message;
}

struct code_text {
    error code;
    const char* text;
};

// In code order, so that a code's text is found by its value.
constexpr code_text texts[] = {
    {error::none, "No error"},
    {error::platform, "fprintf error"},
    {error::end_of_file, "Unexpected end of file while reading"},
    {error::io_failure, "Unknown error reading file"},
    {error::temporary_file, "Failed to open temporary file"},
    {error::unsupported_version, "Unsupported file version"},
    {error::unrecognised_format, "Unrecognised file format"},
    {error::bad_record_spec, "Bad record specification"},
    {error::bad_record_size, "Bad record size"},
    {error::bad_processing_spec, "Bad processing specification"},
    {error::bad_output_spec, "Bad output specification"},
    {error::unexpected_channel, "Found chunk for unexpected channel"},
    {error::cancelled, "Cancelled"},
};

// Fails the build if a code is added without a text or the table falls out of order, since
// error_text() indexes the table by the code's value.
constexpr bool listed_in_code_order() {
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (static_cast<std::size_t>(texts[i].code) != i) return false;
    }
    return true;
}
static_assert(std::size(texts) == error_code_count && listed_in_code_order(), "one text per error code, in code order");

}  // namespace

const char* error_text(error code) {
    const auto index = static_cast<std::int32_t>(code);
    // Values cast from outside the enum get a fixed fallback text rather than an index past the
    // table.
    if (index < 0 || index >= error_code_count) return "Unknown error";
    return texts[index].text;
}

error_side side_of(std::int32_t code, std::string_view what) {
    const std::size_t colon = what.find(": ");
    // Skips the "<code>: " prefix when present, so "3: Unknown error reading file" is tested as
    // "Unknown error reading file" and lands on the input side, while a write failure's text lands
    // on the output side.
    const std::string_view message = colon == std::string_view::npos ? what : what.substr(colon + 2);
    switch (static_cast<error>(code)) {
    case error::cancelled: return error_side::cancelled;
    case error::platform: return message.starts_with(input_open_failure_text) ? error_side::input : error_side::output;
    case error::io_failure:
        return message.starts_with(error_text(error::io_failure)) ? error_side::input : error_side::output;
    case error::temporary_file: return error_side::output;
    default: return error_side::input;
    }
}

exception::exception(error code) : exception(code, error_text(code)) {}

exception::exception(error code, const std::string& message)
    : std::runtime_error(with_code(code, message)), code_(static_cast<std::int32_t>(code)) {}

exception::~exception() = default;

platform_exception::platform_exception(error code) : platform_exception(code, error_text(code)) {}

platform_exception::platform_exception(error code, const std::string& message)
    : platform_exception(code, message, errno) {}

platform_exception::platform_exception(error code, const std::string& message, int reason)
    : exception(code, message + " (" + std::to_string(reason) + ": " + std::strerror(reason) + ")") {}

platform_exception::~platform_exception() = default;

void throw_write_failure() { throw platform_exception(error::io_failure, write_failure_text); }

}  // namespace vxfr
