#include "engine/conversion/column_selection.h"

#include "engine/conversion/header_text.h"
#include "support/core/error.h"

#include <string>
#include <utility>

namespace vxfr {

void select_columns(Reader& reader, const std::vector<std::size_t>& positions) {
    if (positions.empty()) return;
    const std::size_t count = reader.outputs.size();
    const std::vector<std::string> names = column_names(reader.header.comment, count);
    std::vector<Replacement> kept;
    std::vector<std::string> kept_names;
    for (const std::size_t position : positions) {
        if (position >= count) {
            throw exception(error::bad_output_spec,
                            "No column " + std::to_string(position + 1) + " in the output specification");
        }
        kept.push_back(reader.outputs[position]);
        kept_names.push_back(names[position]);
    }
    reader.outputs = std::move(kept);
    reader.header.comment = header_text_naming(reader.header.comment, count, kept_names);
    // The progress estimate keeps the input share of the whole row: it only weighs bytes still
    // buffered, and a finished recording reads as done either way.
}

}  // namespace vxfr
