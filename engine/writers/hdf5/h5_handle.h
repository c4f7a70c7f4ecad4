#pragma once
// The HDF5 C library's boundary, wrapped once for the writers that use it: identifiers that
// release themselves, calls that raise code 3 "HDF5: <call> failed" when the library reports a
// failure, and the creation of a claimed output file. The header stays free of the library's own
// headers, so identifiers and results appear by their underlying types (hid_t, herr_t).

#include <cstdint>
#include <string>

namespace vxfr {

class output_claim;

namespace detail {

// An HDF5 identifier that releases itself.
class h5_handle {
public:
    using closer = int (*)(std::int64_t);

    h5_handle() noexcept = default;
    h5_handle(std::int64_t id, closer release_with, const char* close_name) noexcept
        : id_(id), close_(release_with), close_name_(close_name) {}
    h5_handle(h5_handle&& other) noexcept;
    h5_handle& operator=(h5_handle&& other) noexcept;
    h5_handle(const h5_handle&) = delete;
    h5_handle& operator=(const h5_handle&) = delete;
    ~h5_handle();

    std::int64_t get() const noexcept { return id_; }
    // Releases the identifier and raises when the library reports a failure.
    void close();
    // Releases without checking: for a failure already on its way out.
    void reset() noexcept;

private:
    std::int64_t id_ = -1;
    closer close_ = nullptr;
    const char* close_name_ = nullptr;
};

// Raises code 3 naming `call`; with the system's reason when errno holds one, so each writer
// operation clears errno first.
[[noreturn]] void h5_fail(const char* call);
void h5_check(int result, const char* call);
// `id` owned, released by `release_with`; raises naming `call` when `id` is a failure.
h5_handle h5_owned(std::int64_t id, const char* call, h5_handle::closer release_with, const char* close_name);

// Creates the file at `name`, which `claim` holds, with `user_block` bytes before the library's
// own (0 for none); raises when something else stands at the name by then. A writer's first call
// of the library: no other may come before it (see its definition).
h5_handle h5_create_claimed(const std::string& name, const output_claim& claim, std::uint64_t user_block = 0);

// The descriptor the library writes the file through; raises when there is none.
int h5_descriptor(std::int64_t file);

// Points the file's descriptor at an anonymous memory file, so that closing a file whose writes
// failed writes there and the partial file on disk keeps its temporary name.
void h5_divert_writes(std::int64_t file) noexcept;

}  // namespace detail

}  // namespace vxfr
