/*
 * Starts a desktop batch: a fresh job for the format gets the files, limits and both callbacks,
 * goes onto the process-wide conversion queue, and returns its cancellation flag at once.
 */
#include "engine/batch/batch_service.h"

#include "engine/batch/conversion_job.h"

#include <utility>

namespace vx::convert {

vxfr::cancellation_flag files(vx::strarray files, DEVezoVerurizurFormat format, options_t options,
                              vx::function<void(int, double)> progress, vx::function<void(vxfr::batch_result)> done) {
    vxfr::conversion_job job = vxfr::make_job(format);
    job.files = std::move(files);
    job.settings.limits = options;
    job.progress = std::move(progress);
    job.done = std::move(done);
    return vxfr::start_job(std::move(job));
}

}  // namespace vx::convert
