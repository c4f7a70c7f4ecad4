#pragma once
// Which rows each conversion of the window writes, by time, how its CSV text is spelled, and the
// layout and compression of the formats that have them. Each format takes only its own: the
// window hands a batch those its format takes.

#include "engine/conversion/conversion_settings.h"

#include <QString>

struct VXOutputChoices {
    QString timeRange;  // "START:STOP" as vxconvert's --time-range reads it; empty: every row
    vxfr::csv_dialect csv;
    vxfr::time_format timeFormat = vxfr::time_format::seconds;
    vxfr::mat_version matVersion = vxfr::mat_version::level5;
    // Deflate level of HDF5 outputs, MAT 7.3 ones included, from 0 (none) to 9.
    unsigned hdf5Compression = 0;
    vxfr::parquet_codec parquetCodec = vxfr::parquet_codec::zstd;
};
