/*
 * Builds the puller for a file's version character: each make_ function wraps one concrete puller
 * in a unique_ptr that the caller owns, and factory() picks among them, with versions 3 and 4
 * sharing one layout reader.
 */
#include "reader/versioned_puller.h"

#include "reader/v1_puller.h"
#include "reader/v2_puller.h"
#include "reader/v3_puller.h"
#include "support/core/error.h"

namespace vxfr {

std::unique_ptr<VersionedPuller> make_V1Puller(std::FILE* input, vx_metrics* metrics) {
    return std::make_unique<V1Puller>(input, metrics);
}

std::unique_ptr<VersionedPuller> make_V2Puller(std::FILE* input, vx_metrics* metrics) {
    return std::make_unique<V2Puller>(input, metrics);
}

std::unique_ptr<VersionedPuller> make_V3Puller(std::FILE* input, vx_metrics* metrics) {
    return std::make_unique<V3Puller>(input, metrics);
}

std::unique_ptr<VersionedPuller> VersionedPuller::factory(char version, std::FILE* input, vx_metrics* metrics) {
    switch (version) {
    case '1': return make_V1Puller(input, metrics);
    case '2': return make_V2Puller(input, metrics);
    case '3':
    case '4': return make_V3Puller(input, metrics);
    // Any other character, including a digit above 4, raises code 5 with its main text.
    default: throw exception(error::unsupported_version);
    }
}

}  // namespace vxfr
