/*
 * Maps each error code to a fixed message and builds the exceptions that carry it: every message
 * is prefixed with the code's number, and platform exceptions also append errno and its text.
 */
#include "reader/error.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace vxfr {

namespace {

// With end_of_file and its default text this gives "2: Unexpected end of file while reading".
std::string with_code(error code, const std::string& message) {
    return std::to_string(static_cast<std::int32_t>(code)) + ": " + message;
}

}  // namespace

const char* error_text(error code) {
    switch (code) {
    case error::none: return "No error";
    case error::platform: return "fprintf error";
    case error::end_of_file: return "Unexpected end of file while reading";
    case error::io_failure: return "Unknown error reading file";
    case error::temporary_file: return "Failed to open temporary file";
    case error::unsupported_version: return "Unsupported file version";
    case error::unrecognised_format: return "Unrecognised file format";
    case error::bad_record_spec: return "Bad record specification";
    case error::bad_record_size: return "Bad record size";
    case error::bad_processing_spec: return "Bad processing specification";
    case error::bad_output_spec: return "Bad output specification";
    case error::unexpected_channel: return "Found chunk for unexpected channel";
    case error::cancelled: return "Cancelled";
    }
    // Reached only for a value that matches no listed enumerator, such as a number cast to error.
    return "Unknown error";
}

exception::exception(error code) : exception(code, error_text(code)) {}

// The stored code is the plain number, while what() holds the prefixed message.
exception::exception(error code, const std::string& message)
    : std::runtime_error(with_code(code, message)), code_(static_cast<std::int32_t>(code)) {}

exception::~exception() = default;

// errno is read when this runs, so the appended text reports whatever errno holds at that moment.
platform_exception::platform_exception(error code, const std::string& message)
    : exception(code, message + " (" + std::to_string(errno) + ": " + std::strerror(errno) + ")") {}

platform_exception::~platform_exception() = default;

}  // namespace vxfr
