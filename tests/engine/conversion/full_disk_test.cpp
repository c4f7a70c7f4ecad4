// A disk that fills up under the output file. It shows either in a print (once the stream buffer
// overflows) or only when the file is closed; either way the run fails, the file keeps its
// temporary name and no descriptor stays open.

#include "engine/writers/csv/csv_writer.h"
#include "engine/writers/npy/npy_writer.h"
#include "support/core/error.h"
#include "tests/engine/recording_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace vxfr::testing {
namespace {

using converter = std::vector<std::string> (*)(std::FILE* input, const std::string& output);

std::vector<std::string> to_csv(std::FILE* input, const std::string& output) {
    return run_conversion(vx_to_csv, input, output, {}, 262144, vxfr::slice{}, {0, 0, 0});
}

std::vector<std::string> to_npy(std::FILE* input, const std::string& output) {
    return run_conversion(vx_to_npy, input, output, {}, 262144, vxfr::slice{}, {0, 0, 0});
}

TEST(FullDisk, IsAnErrorThatLeavesTheTemporaryFile) {
    struct row {
        const char* name;
        converter convert;
        const char* extension;
        std::uint64_t rows;
        std::string comment;
        std::string output_spec;
        int code;
        const char* what_prefix;
        std::vector<std::string> names_after;
    };
    const numbered_sample csv;
    // clang-format off
    const row rows[] = {
        {"CSV, noticed on close", to_csv, "csv", 3, csv.comment, csv.output_spec, 3,
         "3: Unknown error writing file (27: ", {"run-temp-1.csv"}},
        {"CSV, noticed in a print", to_csv, "csv", 100000, csv.comment, csv.output_spec, 1, "1: fprintf error (27: ",
         {"run-temp-1.csv"}},
        {"NumPy, noticed when the rows are flushed before the header", to_npy, "npy", 3, "% t, v\r\n", "{n},{ch0[0]}",
         3, "3: Unknown error writing file (27: ", {"run-temp-1.npy", "run.txt"}},
        {"NumPy, noticed in a row write", to_npy, "npy", 200000, "% t, v\r\n", "{n},{ch0[0]}", 3,
         "3: Unknown error writing file", {"run-temp-1.npy", "run.txt"}},
    };
    // clang-format on
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const temp_folder folder;
        numbered_sample sample;
        sample.rows = r.rows;
        sample.comment = r.comment;
        sample.output_spec = r.output_spec;
        sample.chunk_bytes = 4096;
        const vx::owned_file input = input_of(make_recording(sample));
        const std::size_t descriptors = open_descriptor_count();

        try {
            // Room for the NumPy writer's companion text, not for an output.
            const file_size_cap full_at(32);
            r.convert(input.get(), folder / ("run." + std::string(r.extension)));
            ADD_FAILURE() << "no error";
        } catch (const exception& e) {
            EXPECT_EQ(e.code(), r.code);
            EXPECT_EQ(std::string(e.what()).rfind(r.what_prefix, 0), 0u) << e.what();
        }
        EXPECT_EQ(open_descriptor_count(), descriptors);
        EXPECT_EQ(folder.names(), r.names_after);
    }
}

}  // namespace
}  // namespace vxfr::testing
