#pragma once
// What an earlier conversion left at a recording's output name, so that a re-run converts only the
// recordings whose outputs are missing or older than they are.
//
// A recording's outputs are the files a conversion renames into place: the output name itself, or,
// when the recording was split, its parts NAME-1.EXT to NAME-N.EXT (N at least 2), every number
// written in the width of N. A set with a gap, parts in two widths, or parts beside the unsplit
// name is not whole; a missing last part cannot be told from a shorter set. The header text that
// the .npy output keeps beside its parts is written once and never replaced, so it is not one of
// them.
//
// A conversion whose data ended early (vxfr::ended_early) gives its outputs the recording's own
// modification time (conversion_driver.cpp), so they are never "modified after" it and a re-run
// converts that recording again instead of keeping the cut outputs as up to date.

#include <string>
#include <vector>

namespace vxfr {

struct earlier_outputs {
    std::vector<std::string> files;  // the output name and every part name found, whole set or not
    bool up_to_date = false;         // a whole set, each file modified after the recording
};

earlier_outputs find_earlier_outputs(const std::string& recording, const std::string& output_name);

// Removes the files of `earlier` that are not among `written`: what a new conversion of the same
// recording did not replace.
void remove_stale_outputs(const earlier_outputs& earlier, const std::vector<std::string>& written);

}  // namespace vxfr
