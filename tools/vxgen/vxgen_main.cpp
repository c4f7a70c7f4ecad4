// vxgen: writes recordings for tests, fuzz seeds, benchmarks and the samples.
//
//   vxgen describe DESC OUT    the recording described by the text file DESC (see description.h)
//   vxgen synth [options] OUT  a synthetic recording, streamed to OUT:
//       --version V        1 to 4 (default 3)
//       --channels N       default 2
//       --record-spec S    default "<s16:u16"
//       --processing P     one processing spec for every channel (default "*0.001" per value)
//       --output-spec O    default: t and every value of every channel numbered 0..9
//       --records N        records per channel (default 1000)
//       --chunk-bytes N    payload bytes per chunk (default 4096)
//       --seed N           default 1
//
// Exit status: 0 on success, 2 on bad arguments or a bad description, 1 when a file cannot be
// read or written; every failure prints one line on standard error.

#include "support/core/owned_file.h"
#include "tools/vxgen/description.h"
#include "tools/vxgen/synth.h"
#include "tools/vxgen/vxgen.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: vxgen describe DESC OUT | vxgen synth [--version V] [--channels N] "
    "[--record-spec S] [--processing P] [--output-spec O] [--records N] "
    "[--chunk-bytes N] [--seed N] OUT";

// Bad arguments, as opposed to a file that cannot be read or written.
struct usage_error : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

std::uint64_t to_number(const std::string& option, const std::string& text) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw usage_error(option + " takes a non-negative integer, not \"" + text + "\"");
    return v;
}

[[noreturn]] void fail_io(const std::string& what, const std::string& path) {
    throw std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

int describe(const std::vector<std::string>& args) {
    if (args.size() != 2) throw usage_error(usage);
    const std::string& desc = args[0];
    std::ifstream in(desc, std::ios::binary);
    if (!in) fail_io("read", desc);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) fail_io("read", desc);

    vxgen::recording r;
    try {
        r = vxgen::parse_description(text.str());
        vxgen::write_file(r, args[1]);
    } catch (const vxgen::description_error& e) {
        throw usage_error(desc + ":" + std::to_string(e.line()) + ": " + e.message());
    } catch (const std::invalid_argument& e) {
        throw usage_error(desc + ": " + e.what());
    }
    return 0;
}

int synth(const std::vector<std::string>& args) {
    vxgen::synth_options o;
    std::string out_path;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            if (!out_path.empty())
                throw usage_error("synth writes one file, not \"" + out_path + "\" and \"" + a + "\"");
            out_path = a;
            continue;
        }
        if (i + 1 == args.size()) throw usage_error(a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--version") {
            if (v != "1" && v != "2" && v != "3" && v != "4")
                throw usage_error("--version takes 1 to 4, not \"" + v + "\"");
            o.version = v[0];
        } else if (a == "--channels") {
            const std::uint64_t n = to_number(a, v);
            if (n < 1 || n > 255) throw usage_error("--channels takes 1 to 255, not " + v);
            o.channels = static_cast<unsigned>(n);
        } else if (a == "--record-spec") {
            o.record_spec = v;
        } else if (a == "--processing") {
            o.processing = v;
        } else if (a == "--output-spec") {
            o.output_spec = v;
        } else if (a == "--records") {
            o.records = to_number(a, v);
        } else if (a == "--chunk-bytes") {
            o.chunk_bytes = to_number(a, v);
        } else if (a == "--seed") {
            o.seed = to_number(a, v);
        } else {
            throw usage_error("unknown option " + a);
        }
    }
    if (out_path.empty()) throw usage_error(usage);
    try {
        vxgen::synth_header(o);
    } catch (const std::invalid_argument& e) {
        throw usage_error(e.what());
    }

    vx::owned_file file(std::fopen(out_path.c_str(), "wb"));
    if (!file) fail_io("create", out_path);
    vxgen::synth(o, [&](std::string_view piece) {
        if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) fail_io("write", out_path);
    });
    if (std::fclose(file.release()) != 0) fail_io("write", out_path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    try {
        if (all.empty()) throw usage_error(usage);
        const std::vector<std::string> rest(all.begin() + 1, all.end());
        if (all[0] == "describe") return describe(rest);
        if (all[0] == "synth") return synth(rest);
        throw usage_error(usage);
    } catch (const usage_error& e) {
        std::cerr << "vxgen: " << e.what() << '\n';
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "vxgen: " << e.what() << '\n';
        return 1;
    }
}
