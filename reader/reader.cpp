/*
 * Constructs the reader base, and creates every recording's reader as a ReaderPull, which reads
 * the preamble and header.
 */
#include "reader/reader.h"

#include "reader/reader_pull.h"

namespace vxfr {

Reader::Reader(vx_metrics* metrics_, driver_progress* driver_) : metrics(metrics_), driver(driver_) {}

Reader::~Reader() = default;

std::unique_ptr<Reader> Reader::from(std::FILE* input, vx_metrics* metrics, driver_progress* driver) {
    return std::make_unique<ReaderPull>(input, metrics, driver);
}

}  // namespace vxfr
