#pragma once
// The batch entry of the engine: converts a list of recordings one after another on the
// process-wide serial conversion queue and reports back through the main-thread queue.

#include "engine/batch/conversion_job.h"
#include "support/core/error.h"
#include "support/core/vx_function.h"
#include "support/core/vx_strarray.h"

namespace vx::convert {

// Queues the batch and returns at once. progress(index, fraction) and done(result) run on the
// thread that drains the main-thread queue; an empty callback is not queued. The result carries
// the code and the outputs, and for a failed batch the recording that failed and why, so that
// the user can be told more than the code.
vxfr::cancellation_flag files(vx::strarray files, DEVezoVerurizurFormat format, options_t options,
                              vx::function<void(int, double)> progress, vx::function<void(vxfr::batch_result)> done);

}  // namespace vx::convert
