#pragma once
// One batch as the conversion worker runs it. vx::convert::files fills it with the defaults of the
// desktop workflow; vxconvert fills it from its command line. Both run through start_job, so the
// window and the command line share one worker.

#include "engine/batch_service.h"
#include "engine/conversion_driver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
class serial_queue;
}

namespace vx::convert {

// How a batch ended: the result code, the files written by the recordings that converted, and
// the text of the failure that stopped it ("<code>: <message>"; empty when the code is 0).
struct batch_result {
    vxfr::error code = vxfr::error::none;
    vx::strarray outputs;
    std::string failure;
};

struct conversion_job {
    vxfr::entry_function* entry = nullptr;
    std::string extension;  // of the derived output names
    vx::strarray files;
    options_t options;
    // Replaces the derived output name of every recording when set (meant for a batch of one);
    // an empty name sends the rows to standard output, which only the CSV writer supports.
    std::optional<vx::string> output_name;
    vxfr::slice slice;
    std::vector<std::size_t> columns;  // positions from 0 of the columns to write; empty = all
    unsigned hdf5_compression = 0;     // deflate level of HDF5 outputs; 0 = the plain layout
    std::uint64_t callback_interval = 262144;
    bool console_notes = true;
    vx::function<void(int, double)> progress;
    vx::function<void(batch_result)> done;
    cancellation_flag cancelled;
};

// A job for the format with a fresh cancellation flag and nothing to convert yet. A value outside
// the enumeration gets no entry function; its batch ends with code 1 without touching a file.
conversion_job make_job(DEVezoVerurizurFormat format);

// The output name of a recording: its extension, if any, replaced by `extension`.
vx::string output_name_for(vx::string path, std::string_view extension);

// Queues the job on the process's conversion queue and returns its cancellation flag. The worker
// converts the recordings in order and posts progress and, at the end or at the first failure,
// the one result to the main-thread queue.
cancellation_flag start_job(conversion_job job);

// The same on a queue of the caller's: vxconvert keeps one per worker to convert several
// recordings at once, each job on its own thread.
cancellation_flag start_job(conversion_job job, serial_queue& queue);

}  // namespace vx::convert
