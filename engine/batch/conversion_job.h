#pragma once
// One batch as the conversion worker runs it. vx::convert::files fills it with the defaults of the
// desktop workflow; vxconvert fills it from its command line. Both run through start_job, so the
// window and the command line share one worker.

#include "engine/conversion/conversion_settings.h"
#include "engine/writers/output_format.h"
#include "support/core/error.h"
#include "support/core/vx_function.h"
#include "support/core/vx_strarray.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vx {
class serial_queue;
}

namespace vxfr {

// Shared by the caller and the running job; set it to true to cancel.
using cancellation_flag = std::shared_ptr<std::atomic<bool>>;

// A recording the batch converted, and what its conversion reports.
struct converted_recording {
    vx::string path;
    vxfr::conversion_report report;
};

// How a batch ended: the result code, the files written by the recordings that converted, the
// text of the failure that stopped it ("<code>: <message>"; empty when the code is 0), the
// recording that failed (empty when none did, or when the batch could not start on any), and the
// report of each recording that converted, in order.
struct batch_result {
    vxfr::error code = vxfr::error::none;
    vx::strarray outputs;
    std::string failure;
    vx::string failed_input;
    std::vector<converted_recording> converted;
    // Recordings left alone because their outputs were up to date (conversion_job::skip_existing).
    vx::strarray skipped;
};

// Where the outputs of recordings found below `source` go: the same path below `folder`. A
// recording outside `source`, or any when `source` is empty, goes straight into `folder`.
struct output_folder {
    std::string folder;
    std::string source;
};

struct conversion_job {
    vxfr::conversion_entry* entry = nullptr;
    std::string extension;  // of the derived output names
    vx::strarray files;
    // What every recording is converted with; the job fills in each one's output name and
    // progress hook.
    vxfr::conversion_settings settings;
    // Replaces the derived output name of every recording when set (meant for a batch of one);
    // an empty name sends the rows to standard output, which only the CSV writer supports.
    std::optional<vx::string> output_name;
    // Outputs go below this folder instead of beside their recordings when set; the folders they
    // need are made as each recording's turn comes.
    std::optional<output_folder> output_dir;
    vx::function<void(int, double)> progress;
    vx::function<void(batch_result)> done;
    // Called through the main-thread queue as each recording converts or fails, with the part of
    // the result that is that recording's, so that a window can follow the batch recording by
    // recording.
    vx::function<void(int, batch_result)> recording_done;
    // Goes on with the next recording after one fails; the result then carries the first failure.
    // A cancel ends the batch all the same.
    bool keep_going = false;
    // A recording whose outputs are all there and newer than it is not converted again (see
    // earlier_outputs.h); outputs of a conversion whose data ended early never are. One converted
    // again loses the earlier files its new outputs do not replace.
    bool skip_existing = false;
    cancellation_flag cancelled;
};

// A job for the format with a fresh cancellation flag and nothing to convert yet. A value outside
// the table of formats gets no entry function; its batch ends with code 1 without touching a file.
conversion_job make_job(DEVezoVerurizurFormat format);

// The name the job converts the recording at `path` to: the job's own output name when it has one,
// else the path, moved below the job's output folder if it has one, with its extension, if any,
// replaced by the job's.
vx::string output_name_for(const conversion_job& job, vx::string path);

// Queues the job on the process's conversion queue and returns its cancellation flag. The worker
// converts the recordings in order and posts progress, each recording's end and, at the end or at
// the first failure (unless the job keeps going), the one result to the main-thread queue. A recording whose output
// would replace one of the job's recordings or an earlier one's output is such a failure (output_plan), before it
// writes.
cancellation_flag start_job(conversion_job job);

// The same on a queue of the caller's: vxconvert keeps one per worker to convert several
// recordings at once, each job on its own thread.
cancellation_flag start_job(conversion_job job, vx::serial_queue& queue);

}  // namespace vxfr
