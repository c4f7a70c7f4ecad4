// Writes the reader fuzzers' seed recordings: into FOLDER one small recording of each version and
// row mode, and version-2 recordings with structs of other sizes; into V2_FOLDER, when given, the
// version-2 ones without their preamble, as the version-2 target takes them.

#include "tools/vxgen/vxgen.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: reader_seeds FOLDER [V2_FOLDER]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string v2_folder = argc == 3 ? argv[2] : "";
    int written = 0;
    const auto write_seed = [&](const vxgen::recording& r, const std::string& name) {
        vxgen::write_file(r, folder + "/" + name);
        ++written;
        if (r.version != '2' || v2_folder.empty()) return;
        std::ofstream(v2_folder + "/" + name, std::ios::binary) << vxgen::write(r).substr(3);
        ++written;
    };
    for (char version : {'1', '2', '3', '4'}) {
        for (bool per_record : {false, true}) {
            vxgen::recording r;
            r.version = version;
            r.time_step = 0.001;
            r.start_time = 5;
            r.record_spec = "<u8,0xA5:s12:z4:p8:f32";
            const std::int64_t first = version == '1' ? 1 : 0;
            r.channels = {vxgen::channel{first, 2, "*C+1:-0.5:+0", std::nullopt},
                          vxgen::channel{first + 1, 0, "/3:s0:*1", std::nullopt}};
            r.output_spec = per_record ? "{k},{t:.3f},{ch[0]},{ch[1]}"
                                       : "{t},{T},{n},{ch" + std::to_string(first) + "[0]:+.3e},{ch[1]}";
            r.comment = "% Acquired 2026-01-01 00:00:00\r\n% a, b, c, d\r\n";
            std::string payload;
            for (unsigned i = 0; i < 6; ++i)
                payload += vxgen::pack({{8, 0xA5}, {12, i * 37}, {4, i}, {8, 0}, {32, 0x3F800000u + i}});
            for (const vxgen::chunk& c : vxgen::split_into_chunks(first, payload, 7)) r.chunks.push_back(c);
            for (const vxgen::chunk& c : vxgen::split_into_chunks(first + 1, payload, 11)) r.chunks.push_back(c);

            write_seed(r, std::string("seed-v") + version + (per_record ? "-k" : "-set") + ".vx");
            if (!per_record) {
                // A channel that never sends a chunk: blocks of rows meet its queue still empty, and
                // a marker off a byte boundary has them read the records bit by bit.
                vxgen::recording silent = r;
                silent.record_spec = "<u8,0xA5:s12:z4:p4:u4,0x0:f32";
                std::erase_if(silent.chunks, [&](const vxgen::chunk& c) { return c.channel == first + 1; });
                write_seed(silent, std::string("seed-v") + version + "-silent.vx");
            }

            if (version != '2') continue;
            // Version 2 also comes with structs of other sizes, a channel with its own record
            // spec, and a message spread over two segments.
            r.v2_header_struct = per_record ? vxgen::struct_size{1, 3} : vxgen::struct_size{5, 4};
            r.v2_channel_struct = per_record ? vxgen::struct_size{1, 2} : vxgen::struct_size{3, 3};
            r.channels[1].record_spec = "<u16:u16";
            r.chunks.push_back(vxgen::chunk{first + 1, std::string(9000, '\x11'), 0, {2, 2}});
            write_seed(r, std::string("seed-v2-shapes") + (per_record ? "-k" : "-set") + ".vx");
        }
    }
    std::printf("%d seeds written\n", written);
    return 0;
}
