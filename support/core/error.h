#pragma once
// Error codes of the reader and the engine, and the exceptions that carry them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vxfr {

enum class error : std::int32_t {
    none = 0,
    platform = 1,
    end_of_file = 2,
    io_failure = 3,
    temporary_file = 4,
    unsupported_version = 5,
    unrecognised_format = 6,
    bad_record_spec = 7,
    bad_record_size = 8,
    bad_processing_spec = 9,
    bad_output_spec = 10,
    unexpected_channel = 11,
    cancelled = 12,
    // Not a code: one past the last, so that the text table is checked against the codes.
    end_of_codes,
};

inline constexpr int error_code_count = static_cast<int>(error::end_of_codes);

// The main message of each code: the one code -> text table of the system. A code thrown
// without a message carries this text.
const char* error_text(error code);

// Messages other than a code's main one, for causes that share their code with another and are
// raised in more than one place.
inline constexpr const char* write_failure_text = "Unknown error writing file";
inline constexpr const char* input_open_failure_text = "Failed to open input file";

// Which side of a conversion a failure lies on: the recording, the outputs, or neither, when the
// user cancelled. Codes 1 and 3 lie on either: the input's when opening or reading it failed.
enum class error_side { input, output, cancelled };
// `what` is the failure's "<code>: <message>".
error_side side_of(std::int32_t code, std::string_view what);

// Thrown by the reader and the engine; what() reads "<code>: <message>".
class exception : public std::runtime_error {
public:
    explicit exception(error code);
    exception(error code, const std::string& message);
    ~exception() override;

    virtual std::int32_t code() const noexcept { return code_; }
    error error_code() const noexcept { return static_cast<error>(code_); }

private:
    std::int32_t code_;
};

// A failed system call: the message ends with " (errno: strerror)", taken when constructed or
// given as `reason` where the failure was met earlier and errno may have changed since.
class platform_exception : public exception {
public:
    explicit platform_exception(error code);
    platform_exception(error code, const std::string& message);
    platform_exception(error code, const std::string& message, int reason);
    ~platform_exception() override;
};

// A write, flush, close or rename of an output that failed: code 3, "Unknown error writing file".
[[noreturn]] void throw_write_failure();

}  // namespace vxfr
