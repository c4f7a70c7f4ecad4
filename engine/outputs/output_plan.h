#pragma once
// The outputs of one batch: each recording may write its output only where that neither replaces
// a recording of the batch nor was claimed by an earlier recording, whose file it would replace
// (a folder holding "a.vx" and "a.VX" yields "a.csv" twice).

#include "engine/outputs/input_guard.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vxfr {

class output_plan {
public:
    explicit output_plan(std::vector<std::string> recordings);

    // Claims `output` (empty: standard output) for `recording` and returns nothing, or returns why
    // the recording must not be converted, as "1: Not converted: ...".
    std::optional<std::string> claim(const std::string& recording, const std::string& output);

private:
    input_guard guard_;
    std::map<std::filesystem::path, std::string> claimed_;  // output -> the recording it belongs to
};

}  // namespace vxfr
