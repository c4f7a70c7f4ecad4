#pragma once
// Which rows each conversion of the window writes, by time, and how its CSV text is spelled.

#include "engine/conversion/conversion_settings.h"

#include <QString>

struct VXOutputChoices {
    QString timeRange;  // "START:STOP" as vxconvert's --time-range reads it; empty: every row
    vxfr::csv_dialect csv;
    vxfr::time_format timeFormat = vxfr::time_format::seconds;
};
