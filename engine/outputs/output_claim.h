#pragma once
// An output file under its temporary name, held by one conversion from before its first byte
// until it has its final name. Two conversions asked for the same output meet at the temporary
// name: the second is refused instead of truncating, overwriting or renaming away the first's file.

#include <cstdio>
#include <string>

namespace vxfr {

class output_claim {
public:
    // Creates or reuses the regular file at `path`, locks it and empties it. A leftover of a run
    // that died is reused: its lock went with it. Raises code 3 when another conversion holds the
    // file, when `path` is a symbolic link or anything but a regular file (nothing is written
    // through it), or when the file cannot be created.
    explicit output_claim(const std::string& path);
    output_claim(output_claim&& other) noexcept;
    output_claim& operator=(output_claim&& other) noexcept;
    output_claim(const output_claim&) = delete;
    output_claim& operator=(const output_claim&) = delete;
    // Releases the lock; the file stays.
    ~output_claim();

    // A stream of its own on the claimed file, positioned at its start; closing the stream keeps
    // the claim. Raises code 3 when none can be had.
    std::FILE* open_stream(const char* mode) const;
    // Whether `descriptor` (opened by a library by name) is the claimed file and not one put in
    // its place since.
    bool holds(int descriptor) const;

private:
    int descriptor_ = -1;
};

}  // namespace vxfr
