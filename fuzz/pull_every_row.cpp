#include "pull_every_row.h"

#include "reader/reader.h"
#include "support/core/error.h"

#include <cstdio>

void pull_every_row(const std::uint8_t* data, std::size_t size) {
    // A memory stream keeps each run free of file-system work; fmemopen refuses a size of 0.
    std::FILE* input = size > 0 ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::tmpfile();
    if (input == nullptr) return;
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
}
