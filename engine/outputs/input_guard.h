#pragma once
// Keeps a batch from writing an output over one of the recordings it was given.

#include <optional>
#include <string>
#include <vector>

namespace vxfr {

class input_guard {
public:
    explicit input_guard(std::vector<std::string> inputs);

    // The input that converting to `output_name` could write over, if any: the output name itself
    // when it names the same file as an input (however spelled or linked), or a numbered or
    // temporary name of a split conversion ("run-2.csv", "run-temp-2.csv") when an input in the
    // output's folder carries it. An empty name (standard output) writes over nothing.
    std::optional<std::string> overwritten_input(const std::string& output_name) const;

private:
    std::vector<std::string> inputs_;
};

}  // namespace vxfr
