/*
 * Reads and writes the window's persisted choices through QSettings. Each function opens its own
 * QSettings object, so nothing is held between calls. The limits and the format sit in named
 * groups; the other keys are slash paths with their group written inline. Loading either keeps the
 * passed-in or default value or falls back to CSV when a key is absent or its text is no known
 * word. Storing writes the text words and numbers that the load functions parse.
 */
#include "vx_converter_window/VXConverterSettings.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string_view>

namespace {

// Group and key names form the storage layout; changing any of them leaves the values stored under
// the old name unread.
const QString optionsGroup = QStringLiteral("Converter Options");
const QString fileSizeLimitKey = QStringLiteral("file_size_limit");
const QString rowCountLimitKey = QStringLiteral("row_count_limit");
const QString maxOutputFilesKey = QStringLiteral("max_output_files");
const QString formatGroup = QStringLiteral("File Format");
const QString formatKey = QStringLiteral("format-id");
const QString matVersionKey = QStringLiteral("mat-version");
const QString matVersion73 = QStringLiteral("7.3");
const QString lastFolderKey = QStringLiteral("Window/last_folder");
const QString keepGoingKey = QStringLiteral("Batch/keep_going");
const QString skipExistingKey = QStringLiteral("Batch/skip_existing");
const QString outputFolderKey = QStringLiteral("Batch/output_folder");
const QString timeRangeKey = QStringLiteral("Output/time_range");
const QString timeFormatKey = QStringLiteral("Output/time_format");
const QString csvHeaderKey = QStringLiteral("Output/csv_header");
const QString csvDelimiterKey = QStringLiteral("Output/csv_delimiter");
const QString decimalCommaKey = QStringLiteral("Output/decimal_comma");
const QString lineEndingKey = QStringLiteral("Output/line_ending");
const QString hdf5CompressionKey = QStringLiteral("Output/hdf5_compression");
const QString parquetCompressionKey = QStringLiteral("Output/parquet_compression");
// Storing clamps the HDF5 level to this value with std::min; loading ignores any stored level
// above it.
constexpr unsigned largestCompressionLevel = 9;

// Stream extraction, as the value has always been read: text without a number gives 0.
std::uint64_t parseFileSizeLimit(const QVariant& stored) {
    // Extraction stops at the first non-digit: "1500000" gives 1500000, "12MB" gives 12, and "abc"
    // leaves the limit at 0.
    std::istringstream text(stored.toString().toStdString());
    std::uint64_t limit = 0;
    text >> limit;
    return limit;
}

// The two counts are stored as 32-bit numbers; a negative one widens with its sign.
std::uint64_t widenCount(const QVariant& stored) {
    // A stored -1 becomes int64 -1 and then 18446744073709551615; text that toInt cannot read
    // gives 0.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(stored.toInt()));
}

// Passes the length explicitly, so the view need not be null-terminated.
QString fromUtf8View(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// The stored text is compared with each table row's enumerator name, the same string storeFormat
// writes.
DEVezoVerurizurFormat loadStoredFormat() {
    QSettings settings;
    settings.beginGroup(formatGroup);
    const QVariant stored = settings.value(formatKey);
    // With no stored key there is nothing to match, so CSV is returned at once.
    if (!stored.isValid()) return DEVezoVerurizurFormatCSV;
    const QString name = stored.toString();
    for (const vxfr::output_format& format : vxfr::output_formats())
        if (fromUtf8View(format.enumerator) == name) return format.value;
    return DEVezoVerurizurFormatCSV;
}

void storeFormat(DEVezoVerurizurFormat format) {
    const vxfr::output_format* row = vxfr::find_format(format);
    // Falls back to the CSV row so a format missing from the table still stores a readable name.
    if (row == nullptr) row = vxfr::find_format(DEVezoVerurizurFormatCSV);
    QSettings settings;
    settings.beginGroup(formatGroup);
    settings.setValue(formatKey, fromUtf8View(row->enumerator));
    settings.endGroup();
}

// `options` arrives by value and goes back with only the stored limits replaced.
vx::convert::options_t loadStoredOptions(vx::convert::options_t options) {
    QSettings settings;
    settings.beginGroup(optionsGroup);
    // The isValid test keeps an absent key from overwriting the caller's limit with 0.
    if (const QVariant stored = settings.value(fileSizeLimitKey); stored.isValid())
        options.file_size_limit = parseFileSizeLimit(stored);
    if (const QVariant stored = settings.value(rowCountLimitKey); stored.isValid())
        options.row_count_limit = widenCount(stored);
    if (const QVariant stored = settings.value(maxOutputFilesKey); stored.isValid())
        options.max_output_files = widenCount(stored);
    return options;
}

void storeOptions(const vx::convert::options_t& options) {
    QSettings settings;
    settings.beginGroup(optionsGroup);
    // The size limit is stored as decimal text so the full 64-bit value survives;
    // parseFileSizeLimit reads it back.
    settings.setValue(fileSizeLimitKey, QString::number(options.file_size_limit));
    // The counts are narrowed to 32 bits here; widenCount extends the sign on load, so a stored -1
    // loads as the largest 64-bit value.
    settings.setValue(rowCountLimitKey, static_cast<qint32>(options.row_count_limit));
    settings.setValue(maxOutputFilesKey, static_cast<qint32>(options.max_output_files));
    settings.endGroup();
}

// A temporary QSettings suffices for a single read or write.
QString loadLastFolder() { return QSettings().value(lastFolderKey).toString(); }

void storeLastFolder(const QString& folder) { QSettings().setValue(lastFolderKey, folder); }

VXBatchChoices loadBatchChoices() {
    QSettings settings;
    // With nothing stored, keep going and skip existing are false and the output folder is empty.
    return {settings.value(keepGoingKey, false).toBool(), settings.value(outputFolderKey).toString(),
            settings.value(skipExistingKey, false).toBool()};
}

void storeBatchChoices(const VXBatchChoices& choices) {
    QSettings settings;
    settings.setValue(keepGoingKey, choices.keepGoing);
    settings.setValue(outputFolderKey, choices.outputFolder);
    settings.setValue(skipExistingKey, choices.skipExisting);
}

VXOutputChoices loadOutputChoices() {
    QSettings settings;
    VXOutputChoices choices;
    choices.timeRange = settings.value(timeRangeKey).toString();
    // Only the word "iso" changes the time format; any other text keeps the default.
    if (settings.value(timeFormatKey).toString() == QStringLiteral("iso")) choices.timeFormat = vxfr::time_format::iso;
    const auto word = [&settings](const QString& key) { return settings.value(key).toString().toStdString(); };
    // Each *_named lookup returns an empty optional for an unknown word, which keeps the CSV field
    // at its default.
    if (const auto header = vxfr::csv_header_named(word(csvHeaderKey))) choices.csv.header = *header;
    if (const auto delimiter = vxfr::csv_delimiter_named(word(csvDelimiterKey))) choices.csv.delimiter = *delimiter;
    if (const auto crlf = vxfr::crlf_named(word(lineEndingKey))) choices.csv.crlf = *crlf;
    choices.csv.decimal_comma = settings.value(decimalCommaKey, false).toBool();
    // When the chosen delimiter and the decimal comma conflict, the decimal comma is dropped and
    // the delimiter kept.
    if (vxfr::dialect_conflict(choices.csv)) choices.csv.decimal_comma = false;
    bool isLevel = false;
    // toUInt reports failure for empty or non-numeric text; "5" sets level 5, while "12" parses
    // but exceeds the largest level and is ignored.
    const uint level = settings.value(hdf5CompressionKey).toString().toUInt(&isLevel);
    if (isLevel && level <= largestCompressionLevel) choices.hdf5Compression = level;
    // Only "none" turns Parquet compression off; anything else keeps the default codec.
    if (settings.value(parquetCompressionKey).toString() == QStringLiteral("none"))
        choices.parquetCodec = vxfr::parquet_codec::none;
    // Kept beside the format, where earlier versions of the converter kept it.
    if (settings.value(formatGroup + QLatin1Char('/') + matVersionKey).toString() == matVersion73)
        choices.matVersion = vxfr::mat_version::v7_3;
    return choices;
}

void storeOutputChoices(const VXOutputChoices& choices) {
    QSettings settings;
    // Indexed by the header enum's integer value, so its order follows that enum's enumerators.
    constexpr const char* headers[] = {"verbatim", "names", "none"};
    settings.setValue(timeRangeKey, choices.timeRange);
    settings.setValue(timeFormatKey,
                      choices.timeFormat == vxfr::time_format::iso ? QStringLiteral("iso") : QStringLiteral("seconds"));
    settings.setValue(csvHeaderKey, QString::fromLatin1(headers[static_cast<int>(choices.csv.header)]));
    settings.setValue(csvDelimiterKey,
                      choices.csv.delimiter == '\t' ? QStringLiteral("tab") : QString(QChar(choices.csv.delimiter)));
    settings.setValue(decimalCommaKey, choices.csv.decimal_comma);
    settings.setValue(lineEndingKey, choices.csv.crlf ? QStringLiteral("crlf") : QStringLiteral("lf"));
    // Clamped so the stored level always passes the range check in loadOutputChoices.
    settings.setValue(hdf5CompressionKey, QString::number(std::min(choices.hdf5Compression, largestCompressionLevel)));
    settings.setValue(parquetCompressionKey, choices.parquetCodec == vxfr::parquet_codec::none
                                                 ? QStringLiteral("none")
                                                 : QStringLiteral("zstd"));
    // The MAT version is written under the format group, and any value other than 7.3 is stored as
    // "5".
    settings.setValue(formatGroup + QLatin1Char('/') + matVersionKey,
                      choices.matVersion == vxfr::mat_version::v7_3 ? matVersion73 : QStringLiteral("5"));
}
