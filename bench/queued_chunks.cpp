// Writes a recording of one row that keeps a channel's chunks waiting to its end: the second channel
// holds a single record, and the first follows in 8-byte chunks up to the size asked for. Pairing
// records across channels leaves every chunk of the first queued, for a second record of the other
// that never comes. Written as it is made, so that a gigabyte takes a second or two.
//   queued_chunks VERSION MEGABYTES OUT

#include "tools/vxgen/vxgen.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: queued_chunks VERSION MEGABYTES OUT\n");
        return 2;
    }
    const char version = argv[1][0];
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10) * 1000000;
    const std::int64_t first = version == '1' ? 1 : 0;

    vxgen::recording r;
    r.version = version;
    r.time_step = 0.001;
    r.record_spec = "<s16:u16";
    r.channels = {{first, 0.0, "*1:*1", {}}, {first + 1, 0.0, "*1:*1", {}}};
    r.output_spec = "{n},{ch" + std::to_string(first) + "[0]},{ch" + std::to_string(first + 1) + "[1]}";

    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    std::string bytes = vxgen::header_bytes(r);
    vxgen::append_chunk(bytes, version, {first + 1, vxgen::pack({{16, 7}, {16, 9}}), 0});
    std::uint64_t written = 0;
    bool failed = false;
    const auto flush = [&] {
        failed |= std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size();
        written += bytes.size();
        bytes.clear();
    };
    for (std::uint64_t k = 0; written + bytes.size() < size; ++k) {
        vxgen::append_chunk(bytes, version, {first, vxgen::pack({{16, k & 0xFFFF}, {16, 1}, {16, 2}, {16, 3}}), 8 * k});
        if (bytes.size() >= (std::size_t{1} << 20)) flush();
    }
    flush();
    if (std::fclose(out) != 0 || failed) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
