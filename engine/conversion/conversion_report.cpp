/*
 * Turns a report into its warning clause: an early end names how the data ended, then the no-rows
 * reason or the count of rows written.
 */
#include "engine/conversion/conversion_report.h"

namespace vxfr {

bool calls_for_warning(const conversion_report& report) { return ended_early(report.end) || !report.no_rows.empty(); }

std::string warning_text(const conversion_report& report) {
    const std::string no_rows = "no rows written: " + report.no_rows;
    // An early end always yields text, even when every row was written.
    if (ended_early(report.end))
        return describe(report.end) + "; " +
               (report.no_rows.empty() ? std::to_string(report.rows) + " rows written" : no_rows);
    return report.no_rows.empty() ? std::string() : no_rows;
}

}  // namespace vxfr
