#include "engine/batch_service.h"

#include "engine/conversion_job.h"

#include <utility>

namespace vx::convert {

cancellation_flag files(vx::strarray files, DEVezoVerurizurFormat format, options_t options,
                        vx::function<void(int, double)> progress,
                        vx::function<void(vxfr::error, vx::strarray)> done) {
    conversion_job job = make_job(format);
    job.files = std::move(files);
    job.settings.limits = options;
    job.progress = std::move(progress);
    if (done) {
        job.done = [done = std::move(done)](batch_result result) { done(result.code, std::move(result.outputs)); };
    }
    return start_job(std::move(job));
}

}  // namespace vx::convert
