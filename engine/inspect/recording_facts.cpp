#include "engine/inspect/recording_facts.h"

#include "engine/conversion/header_text.h"
#include "reader/output_spec.h"

#include <memory>
#include <utility>

namespace vxfr {

recording_facts read_recording_facts(std::FILE* input) {
    vx_metrics metrics{};
    const std::unique_ptr<Reader> reader = Reader::from(input, &metrics, nullptr);
    recording_facts facts;
    facts.version = reader->version;
    const std::vector<std::string> names = column_names(reader->header.comment, reader->outputs.size());
    facts.columns.reserve(reader->outputs.size());
    for (std::size_t i = 0; i < reader->outputs.size(); ++i)
        facts.columns.push_back({names[i], reader->outputs[i].format, column_source(reader->outputs[i])});
    facts.survey = survey_recording(*reader, metrics);
    // The specifications may run to megabytes: moved, not copied, once the survey is done with
    // the reader.
    facts.header = std::move(reader->header);
    return facts;
}

}  // namespace vxfr
