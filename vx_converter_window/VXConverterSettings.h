#pragma once
// The format, the limits and the last folder that the window keeps between runs, in the application's settings
// (QSettings with the organisation and application names), under the keys earlier versions of the
// converter wrote.

#include "engine/conversion/conversion_settings.h"
#include "engine/writers/output_format.h"
#include "vx_converter_window/VXBatchChoices.h"
#include "vx_converter_window/VXOutputChoices.h"

#include <QString>

// The stored format; CSV when none is stored or the stored name is no format of the table.
DEVezoVerurizurFormat loadStoredFormat();
// Stores the format under its enumerator's name; a value outside the table stores CSV.
void storeFormat(DEVezoVerurizurFormat format);

// `options` with each stored limit in place of its own; a limit not stored keeps its own.
vx::convert::options_t loadStoredOptions(vx::convert::options_t options);
// The size limit as decimal text, the two counts as 32-bit numbers.
void storeOptions(const vx::convert::options_t& options);

// The folder the file dialogs open in: the one the last chosen recordings or folder were in;
// empty when none was chosen yet.
QString loadLastFolder();
void storeLastFolder(const QString& folder);

// Stop at a failed recording and write beside the recordings when nothing is stored.
VXBatchChoices loadBatchChoices();
void storeBatchChoices(const VXBatchChoices& choices);

// Every row, the converter's own CSV, times in seconds, MAT Level 5, no HDF5 compression and
// zstd Parquet when nothing is stored; a stored word that is no choice keeps the default. The MAT
// version is stored beside the format ("5" or "7.3"; any other text is Level 5).
VXOutputChoices loadOutputChoices();
// The choices as the words vxconvert's options take.
void storeOutputChoices(const VXOutputChoices& choices);
