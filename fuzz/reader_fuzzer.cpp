// Reader construction and row pulling over arbitrary bytes: only vxfr::exception may leave.

#include "reader/error.h"
#include "reader/reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* input = std::tmpfile();
    if (input == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, input);
    std::rewind(input);
    try {
        vxfr::vx_metrics metrics{};
        auto reader = vxfr::Reader::from(input, &metrics, nullptr);
        // Enough rows to cover every chunk of a small input, bounded for inputs that loop.
        for (int row = 0; row < 100000 && reader->return_record() != nullptr; ++row) {
            for (const vxfr::Replacement& column : reader->outputs) {
                volatile double value = *column.value;
                (void)value;
            }
        }
    } catch (const vxfr::exception&) {
    }
    std::fclose(input);
    return 0;
}
