#include "engine/outputs/output_plan.h"

#include <utility>

namespace vxfr {

namespace fs = std::filesystem;

output_plan::output_plan(std::vector<std::string> recordings) : guard_(std::move(recordings)) {}

std::optional<std::string> output_plan::claim(const std::string& recording, const std::string& output) {
    if (const std::optional<std::string> input = guard_.overwritten_input(output))
        return "1: Not converted: its output " + output + " would write over the input " + *input;
    if (output.empty()) return std::nullopt;
    // Two recordings converting into one name at once would also write the same temporary files.
    const auto [taken, fresh] = claimed_.emplace(fs::absolute(output).lexically_normal(), recording);
    if (!fresh) return "1: Not converted: its output " + output + " is also the output of " + taken->second;
    return std::nullopt;
}

}  // namespace vxfr
