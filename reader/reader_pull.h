#pragma once
// The reader that pulls chunks lazily from a versioned puller and assembles rows.

#include "reader/bit_queue.h"
#include "reader/reader.h"
#include "reader/versioned_puller.h"

#include <memory>
#include <vector>

namespace vxfr {

class ReaderPull : public Reader {
public:
    ReaderPull(std::FILE* input, vx_metrics* metrics, driver_progress* driver);
    ~ReaderPull() override;

    ValueTable* const* return_record() override;

    // Parses the specifications and builds channel states, value tables and column bindings.
    void Header_derived();
    // Decodes the oldest buffered record of one channel into its value table.
    void process_single_channel(Parsed& p);

    std::vector<Parsed> parsed;
    BitQueue record_bits;
    std::unique_ptr<VersionedPuller> puller;

private:
    bool pull_chunk();
    ValueTable* const* next_record_per_row_set();
    ValueTable* const* next_record_per_channel();

    std::size_t value_count_ = 0;  // V, the value slots of every table
};

}  // namespace vxfr
