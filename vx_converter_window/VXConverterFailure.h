#pragma once
// How the window explains a finished batch that went wrong: the likely causes its failure message
// lists, and the recording's own words for the message's details.

#include "engine/batch/conversion_job.h"
#include "vx_converter_window/VXConverterWindow.h"

#include <QList>
#include <QString>

#include <optional>

// The causes to list for the batch of `inputs` that ended with `result`: nothing for a success
// whose reported outputs all exist, and for a cancelled batch. A failure of the input's side (its
// open or read, its header, its layout or specifications) names the input alone, as corrupted or
// as unreadable; a failure of the output's side lists every cause that writing can have, or only
// missing permission when a folder of the inputs is not writable; a success with an output
// missing lists a full drive and an invalid output folder.
std::optional<VXConverterWindow::FileConversionErrorFlags> failureCauses(const vxfr::batch_result& result,
                                                                         const QList<QString>& inputs);

// "logger.vx: 2: Unexpected end of file while reading": the failure with the name of the recording
// that failed; the failure alone when no recording failed; empty for no failure.
QString failureDetails(const vxfr::batch_result& result);
