// Writes the reader fuzzer's seed recordings into the folder given as the only argument: one small
// recording of each version and row mode, and version-2 recordings with structs of other sizes.

#include "tools/vxgen/vxgen.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: reader_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    int written = 0;
    for (char version : {'1', '2', '3', '4'}) {
        for (bool per_record : {false, true}) {
            vxgen::recording r;
            r.version = version;
            r.time_step = 0.001;
            r.start_time = 5;
            r.record_spec = "<u8,0xA5:s12:z4:p8:f32";
            const std::int64_t first = version == '1' ? 1 : 0;
            r.channels = {vxgen::channel{first, 2, "*C+1:-0.5", std::nullopt},
                          vxgen::channel{first + 1, 0, "/3:s0", std::nullopt}};
            r.output_spec = per_record ? "{k},{t:.3f},{ch[0]},{ch[1]}" : "{t},{T},{n},{ch" + std::to_string(first) +
                                                                              "[0]:+.3e},{ch[1]}";
            r.comment = "% Acquired 2026-01-01 00:00:00\r\n% a, b, c, d\r\n";
            std::string payload;
            for (unsigned i = 0; i < 6; ++i)
                payload += vxgen::pack({{8, 0xA5}, {12, i * 37}, {4, i}, {8, 0}, {32, 0x3F800000u + i}});
            for (const vxgen::chunk& c : vxgen::split_into_chunks(first, payload, 7)) r.chunks.push_back(c);
            for (const vxgen::chunk& c : vxgen::split_into_chunks(first + 1, payload, 11)) r.chunks.push_back(c);

            const std::string path = folder + "/seed-v" + version + (per_record ? "-k" : "-set") + ".vx";
            vxgen::write_file(r, path);
            ++written;

            if (version != '2') continue;
            // Version 2 also comes with structs of other sizes, a channel with its own record
            // spec, and a message spread over two segments.
            r.v2_header_struct = per_record ? vxgen::struct_size{1, 3} : vxgen::struct_size{5, 4};
            r.v2_channel_struct = per_record ? vxgen::struct_size{1, 2} : vxgen::struct_size{3, 3};
            r.channels[1].record_spec = "<u16:u16";
            r.chunks.push_back(vxgen::chunk{first + 1, std::string(9000, '\x11'), 0, {2, 2}});
            vxgen::write_file(r, folder + "/seed-v2-shapes" + (per_record ? "-k" : "-set") + ".vx");
            ++written;
        }
    }
    std::printf("%d seeds written\n", written);
    return 0;
}
