/*
 * Builds a conversion job for one format from a file list, limits and callbacks, starts it and
 * hands back its cancellation flag; files() only adapts a code-and-outputs callback onto the
 * batch_result one.
 */
#include "engine/batch_service.h"

#include "engine/conversion_job.h"

#include <utility>

namespace vx::convert {

cancellation_flag files_with_result(vx::strarray files, DEVezoVerurizurFormat format, options_t options,
                                    vx::function<void(int, double)> progress, vx::function<void(batch_result)> done) {
    conversion_job job = make_job(format);
    job.files = std::move(files);
    job.settings.limits = options;
    job.progress = std::move(progress);
    job.done = std::move(done);
    return start_job(std::move(job));
}

cancellation_flag files(vx::strarray files, DEVezoVerurizurFormat format, options_t options,
                        vx::function<void(int, double)> progress, vx::function<void(vxfr::error, vx::strarray)> done) {
    vx::function<void(batch_result)> whole;
    if (done) {
        // Only a set callback is wrapped; an empty one leaves whole empty too, so the job gets no
        // wrapper around nothing.
        whole = [done = std::move(done)](batch_result result) { done(result.code, std::move(result.outputs)); };
    }
    return files_with_result(std::move(files), format, options, std::move(progress), std::move(whole));
}

}  // namespace vx::convert
