#include "tools/vxgen/vxgen.h"

#include "support/core/owned_file.h"
#include "tools/vxgen/layout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vxgen {

namespace {

struct layout {
    std::string (*header)(const recording&);
    void (*append_chunk)(std::string&, const chunk&);
};

// The one place that maps a version character to its layout. Unknown characters get the
// version-3 layout so that a reader sees a plausible file behind a wrong version byte.
layout layout_of(char version) {
    switch (version) {
    case '1': return {detail::v1_header, detail::append_v1_chunk};
    case '2': return {detail::v2_header, detail::append_v2_chunk};
    default: return {detail::v3_header, detail::append_v3_chunk};
    }
}

}  // namespace

std::string header_bytes(const recording& r) { return layout_of(r.version).header(r); }

void append_chunk(std::string& out, char version, const chunk& c) { layout_of(version).append_chunk(out, c); }

std::size_t header_size(const recording& r) { return header_bytes(r).size(); }

std::string write(const recording& r) {
    const layout l = layout_of(r.version);
    std::string out = l.header(r);
    for (const chunk& c : r.chunks) l.append_chunk(out, c);
    if (r.truncate_at && *r.truncate_at < out.size()) out.resize(*r.truncate_at);
    return out;
}

void write_file(const recording& r, const std::string& path) {
    const std::string bytes = write(r);
    const auto fail = [&path](const char* what) {
        throw std::runtime_error("cannot " + std::string(what) + " " + path + ": " + std::strerror(errno));
    };
    vx::owned_file file(std::fopen(path.c_str(), "wb"));
    if (!file) fail("create");
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) fail("write");
    // The close flushes, and a flush can fail as well as any write.
    if (std::fclose(file.release()) != 0) fail("write");
}

std::vector<chunk> split_into_chunks(std::int64_t channel, std::string_view payload, std::size_t chunk_size) {
    if (chunk_size == 0) throw std::invalid_argument("chunk size must be at least 1 byte");
    std::vector<chunk> chunks;
    for (std::size_t at = 0; at < payload.size(); at += chunk_size)
        chunks.push_back(chunk{channel, std::string(payload.substr(at, chunk_size)), at});
    return chunks;
}

}  // namespace vxgen
