/*
 * Builds the Preferences dialog as one column: three limit rows, each a pair of exclusive
 * Unlimited and limit buttons beside a number field, then the MAT 7.3 box, the output rows, the
 * batch rows, and Reset and Accept. The limits live in a copy of the converter options plus three
 * flags. A zero limit in the options stands for unlimited, so the constructor turns zeros into
 * cleared flags with a number to show, and handleAccept turns cleared flags back into zeros. The
 * other choices are read from the widgets only on Accept, after setOutputChoices and
 * setBatchChoices have filled them.
 */
#include "vx_converter_window/VXConverterOptionsWindow.h"

#include "engine/conversion/time_range.h"
#include "support/core/vx_representation.h"
#include "support/core/vx_string.h"
#include "support/qt/VXColorPalette.h"
#include "vx_converter_window/TNValueField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

namespace {

// The size field's range in megabytes; both its validator and fixupMegabytes hold entries to it.
constexpr double smallestFileSize = 0.05;  // MB
constexpr double largestFileSize = 1e9;    // MB
// Top of the row and file counts; it also fits the int that QIntValidator takes.
constexpr std::uint64_t largestCount = 1000000000;

// Shared by the shown size and its fixup, so both spell a value the same way.
const vx::representation megabyteRepresentation{
    "", 11, vx::representation::group_digits | vx::representation::trim_zeros | vx::representation::no_prefix};

// Halves away from zero. A negative value or one beyond 64 bits cannot come out of the fields'
// validators; they are pinned to the range rather than converted with undefined behaviour.
std::uint64_t roundToCount(double value) {
    // The negated test sends NaN to 0 as well; 0x1p64 is 2^64, where the cast to 64 bits would
    // stop being defined.
    if (!(value > 0)) return 0;
    if (value >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
    // 1.5 MB is 1572864.0 bytes and stays 1572864; 2.5 rounds to 3.
    return static_cast<std::uint64_t>(std::round(value));
}

QString formatMegabytes(double value) {
    return QString::fromStdString(vx::string::format(value, megabyteRepresentation));
}

QString formatCount(std::uint64_t value) {
    // format_integer takes a long long, so a count above its maximum is shown as that maximum
    // rather than as a negative number.
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
    return QString::fromStdString(vx::string::format_integer(static_cast<long long>(std::min(value, largest))));
}

// Zero and negative numbers give 0, which in the options means no limit.
std::uint64_t countOf(std::int64_t value) { return value > 0 ? static_cast<std::uint64_t>(value) : 0; }

QString fixupMegabytes(const QString& entry) {
    // An entry that is not a number reads as 0 and so becomes 0.05 MB; "5000000000" becomes 1e9
    // MB.
    return formatMegabytes(std::clamp(entry.toDouble(), smallestFileSize, largestFileSize));
}

// The entry's leading digits (after an optional "+") as a count from 1 to 10^9; an entry without
// digits gives the smallest count.
QString fixupCount(const QString& entry) {
    qsizetype at = entry.startsWith(QLatin1Char('+')) ? 1 : 0;
    std::uint64_t count = 0;
    // The loop stops at the first non-digit; non-ASCII digits, which isDigit accepts, stop it too.
    // The running count saturates at 10^9 + 1, so multiplying by ten never overflows: "+12ab"
    // gives 12, "99999999999" gives 10^9 and "abc" gives 1.
    for (; at < entry.size() && entry[at].isDigit() && entry[at].unicode() < 128; ++at)
        count = std::min(count * 10 + static_cast<std::uint64_t>(entry[at].unicode() - '0'), largestCount + 1);
    return formatCount(std::clamp<std::uint64_t>(count, 1, largestCount));
}

}  // namespace

// A zero limit in the given options means unlimited: its flag is cleared and the field shows the
// matching display default (500 MB, 100000 rows, 100 files) instead. The flags must be settled
// here, before addRow reads them to check its buttons.
VXConverterOptionsWindow::VXConverterOptionsWindow(vx::convert::options_t initial, QWidget* parent)
    : QDialog(parent), options(initial), verticalLayout(new QVBoxLayout), mat73Box(new QCheckBox) {
    setWindowTitle(tr("File Converter options"));
    // Selects the dialog rules of the application style sheet.
    setObjectName(QStringLiteral("container"));
    setFixedSize(360, 900);
    setAttribute(Qt::WA_DeleteOnClose);

    if (options.file_size_limit == 0) {
        sizeLimited = false;
        options.file_size_limit = displayDefaults[0];
    }
    if (options.row_count_limit == 0) {
        rowsLimited = false;
        options.row_count_limit = displayDefaults[1];
    }
    if (options.max_output_files == 0) {
        filesLimited = false;
        options.max_output_files = displayDefaults[2];
    }

    verticalLayout->setSpacing(5);
    setLayout(verticalLayout);
    verticalLayout->addSpacing(10);
    setStyleSheet(QStringLiteral("background-color: %1").arg(VXColorPalette::dark_blue.name()));

    // Standard notation makes the validator refuse exponents such as "1e3"; two decimals allow
    // 0.05 but not 0.055.
    auto* sizeValidator = new QDoubleValidator(smallestFileSize, largestFileSize, 2);
    sizeValidator->setNotation(QDoubleValidator::StandardNotation);
    sizeField = addRow(tr("Maximum file size"), sizeLimited, sizeValidator, fixupMegabytes, QStringLiteral("MB"),
                       tr("Start a new output file each time a file reaches this size"));
    connect(sizeField, &QLineEdit::editingFinished, this, [this] {
        // Each field writes the options as soon as its editing ends, not only on Accept; an entry
        // that yields no number leaves them unchanged.
        if (const auto value = sizeField->toDouble()) options.file_size_limit = roundToCount(*value * bytesPerMegabyte);
    });

    rowsField = addRow(tr("Maximum number of rows per file"), rowsLimited, new QIntValidator(1, largestCount),
                       fixupCount, QString(), tr("Start a new output file each time a file reaches this many rows"));
    connect(rowsField, &QLineEdit::editingFinished, this, [this] {
        if (const auto value = rowsField->toDouble()) options.row_count_limit = roundToCount(*value);
    });

    filesField = addRow(tr("Maximum number of files"), filesLimited, new QIntValidator(1, largestCount), fixupCount,
                        QString(), tr("Stop conversion once this many output files have been created"));
    connect(filesField, &QLineEdit::editingFinished, this, [this] {
        if (const auto value = filesField->toDouble()) options.max_output_files = roundToCount(*value);
    });

    mat73Box->setText(tr("Write .mat files as MAT 7.3: one file of any size"));
    mat73Box->setContentsMargins(15, 0, 0, 0);
    verticalLayout->addWidget(mat73Box);

    // The order of these calls is the order of the sections down the dialog, under the MAT 7.3
    // box.
    addOutputRows();
    addBatchRows();

    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(tr("Reset"));
    auto* accept = new QPushButton(tr("Accept"));
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addSpacing(9);
    buttons->addWidget(accept);
    buttons->addStretch();
    verticalLayout->addSpacing(10);
    verticalLayout->addLayout(buttons);
    connect(reset, &QPushButton::clicked, this, &VXConverterOptionsWindow::handleReset);
    connect(accept, &QPushButton::clicked, this, &VXConverterOptionsWindow::handleAccept);

    // Runs once every row exists: refreshFields writes the three limits into their fields, and
    // each radio pair is set again from its flag.
    refreshFields();
    synchroniseRadioButtons();
}

// disconnect(this) drops every connection whose receiver is this dialog, which includes each
// lambda connected with the dialog as its context.
VXConverterOptionsWindow::~VXConverterOptionsWindow() {
    // The fields outlive this part of the object: destroying them moves the focus and they report
    // editingFinished, whose handlers must not reach a dialog that is already half gone.
    for (TNValueField* field : {sizeField, rowsField, filesField}) field->disconnect(this);
}

// Builds one limit row under its title and optional tip: Unlimited, a stretch, a textless limit
// button, the field and its unit. `limited` must be one of the dialog's own flags, since the
// handlers keep a pointer to it for the dialog's life; clicked fires only for the user, so
// checking a button from code never writes the flag.
TNValueField* VXConverterOptionsWindow::addRow(const QString& title, bool& limited, QValidator* validator,
                                               std::function<QString(const QString&)> fixup, const QString& unit,
                                               const QString& tip) {
    auto* titleLabel = new QLabel(title);
    titleLabel->setContentsMargins(15, 0, 0, 0);
    verticalLayout->addWidget(titleLabel);

    if (!tip.isEmpty()) {
        auto* tipLabel = new QLabel(tip);
        tipLabel->setObjectName(QStringLiteral("tip"));
        tipLabel->setWordWrap(true);
        tipLabel->setStyleSheet(QStringLiteral("font-size: 11px; margin-left: 12px"));
        verticalLayout->addWidget(tipLabel);
    }

    auto* unitLabel = new QLabel(unit);
    unitLabel->setFixedWidth(30);

    auto* field = new TNValueField;
    field->setValidator(validator, std::move(fixup));
    field->setFixedWidth(120);

    auto* unlimited = new QRadioButton(tr("Unlimited"));
    auto* limit = new QRadioButton;
    unlimited->setChecked(!limited);
    limit->setChecked(limited);

    bool* flag = &limited;
    connect(limit, &QRadioButton::clicked, this, [flag](bool checked) { *flag = checked; });
    connect(unlimited, &QRadioButton::clicked, this, [flag](bool checked) { *flag = !checked; });
    // Clicking into a field or typing in it selects its limit.
    const auto selectLimit = [flag, limit, unlimited] {
        *flag = true;
        limit->setChecked(true);
        unlimited->setChecked(false);
    };
    connect(field, &TNValueField::eventClicked, this, selectLimit);
    connect(field, &QLineEdit::textEdited, this, selectLimit);

    // Recorded so that synchroniseRadioButtons can check the right button of this pair after
    // Reset.
    limitButtons.push_back({flag, unlimited, limit});

    // Keeps the pair exclusive; parented to the dialog, it is freed with it.
    auto* group = new QButtonGroup(this);
    group->addButton(unlimited);
    group->addButton(limit);

    auto* row = new QHBoxLayout;
    row->addWidget(unlimited);
    row->addStretch();
    row->addWidget(limit);
    row->addWidget(field);
    row->addWidget(unitLabel);
    verticalLayout->addLayout(row);
    verticalLayout->addSpacing(8);
    return field;
}

// Each pair is two exclusive radio buttons whose first starts checked, until setBatchChoices sets
// the stored state.
void VXConverterOptionsWindow::addBatchRows() {
    const auto pair = [this](const QString& title, const QString& first, const QString& second) {
        auto* titleLabel = new QLabel(title);
        titleLabel->setContentsMargins(15, 0, 0, 0);
        verticalLayout->addWidget(titleLabel);
        auto* one = new QRadioButton(first);
        auto* other = new QRadioButton(second);
        auto* group = new QButtonGroup(this);
        group->addButton(one);
        group->addButton(other);
        one->setChecked(true);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 0, 0, 0);
        column->addWidget(one);
        column->addWidget(other);
        verticalLayout->addLayout(column);
        verticalLayout->addSpacing(8);
        return std::pair{one, other};
    };
    std::tie(stopAtFailure, goOnAfterFailure) =
        pair(tr("When a recording fails"), tr("Stop the batch"), tr("Go on with the next recording"));
    std::tie(besideRecordings, intoFolder) =
        pair(tr("Write outputs"), tr("Beside each recording"), tr("Into this folder:"));

    folderField = new QLineEdit;
    folderField->setPlaceholderText(tr("No folder chosen"));
    auto* choose = new QPushButton(tr("Choose..."));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(folderField, 1);
    row->addWidget(choose);
    verticalLayout->addLayout(row);
    connect(choose, &QPushButton::clicked, this, &VXConverterOptionsWindow::chooseOutputFolder);
    // Typing a folder, like choosing one, picks the into-folder button.
    connect(folderField, &QLineEdit::textEdited, this, [this] { intoFolder->setChecked(true); });

    skipExistingBox = new QCheckBox(tr("Skip recordings whose outputs are up to date"));
    skipExistingBox->setToolTip(tr("Leave out a recording whose outputs all exist and are newer than it"));
    skipExistingBox->setContentsMargins(15, 0, 0, 0);
    verticalLayout->addSpacing(8);
    verticalLayout->addWidget(skipExistingBox);
}

// Each choice box keeps its value as item data, which setOutputChoices matches with findData and
// handleAccept casts back to the options' type.
void VXConverterOptionsWindow::addOutputRows() {
    const auto title = [this](const QString& text) {
        auto* label = new QLabel(text);
        label->setContentsMargins(15, 0, 0, 0);
        verticalLayout->addWidget(label);
    };
    const auto indented = [this](QWidget* first, QWidget* second = nullptr) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(12, 0, 12, 0);
        row->addWidget(first, 1);
        if (second) row->addWidget(second);
        verticalLayout->addLayout(row);
    };
    verticalLayout->addSpacing(8);
    title(tr("Time range"));
    timeRangeField = new QLineEdit;
    timeRangeField->setPlaceholderText(tr("Every row"));
    timeRangeField->setToolTip(
        tr("START:STOP in seconds from the start (10:20.5) or as ISO 8601 date-times "
           "(2026-03-14T09:30:00Z); either may be empty"));
    indented(timeRangeField);
    isoTimeBox = new QCheckBox(tr("Write times as ISO 8601 dates (UTC)"));
    indented(isoTimeBox);

    verticalLayout->addSpacing(8);
    title(tr("CSV files"));
    headerChoice = new QComboBox;
    headerChoice->addItem(tr("Recording's header text"), int(vxfr::csv_header::verbatim));
    headerChoice->addItem(tr("One line of column names"), int(vxfr::csv_header::names));
    headerChoice->addItem(tr("No header"), int(vxfr::csv_header::none));
    indented(headerChoice);
    delimiterChoice = new QComboBox;
    delimiterChoice->addItem(tr("Comma"), QChar(','));
    delimiterChoice->addItem(tr("Semicolon"), QChar(';'));
    delimiterChoice->addItem(tr("Tab"), QChar('\t'));
    decimalCommaBox = new QCheckBox(tr("Decimal comma"));
    indented(delimiterChoice, decimalCommaBox);
    lineEndChoice = new QComboBox;
    // true stands for CR LF, the value csv.crlf takes.
    lineEndChoice->addItem(tr("Lines end with CR LF"), true);
    lineEndChoice->addItem(tr("Lines end with LF"), false);
    indented(lineEndChoice);
    // One line each: a label, and its choice at the right.
    const auto labelled = [this](const QString& text, QWidget* choice, const QString& tip) {
        auto* label = new QLabel(text);
        label->setToolTip(tip);
        choice->setToolTip(tip);
        choice->setFixedWidth(120);  // as wide as the limits' fields
        auto* row = new QHBoxLayout;
        row->setContentsMargins(15, 0, 12, 0);
        row->addWidget(label, 1);
        row->addWidget(choice);
        verticalLayout->addSpacing(8);
        verticalLayout->addLayout(row);
    };
    hdf5CompressionChoice = new QSpinBox;
    hdf5CompressionChoice->setRange(0, 9);
    // 0 is no filter at all, not the weakest compression.
    hdf5CompressionChoice->setSpecialValueText(tr("None"));
    labelled(tr("HDF5 compression"), hdf5CompressionChoice,
             tr("Deflate level of .hdf5 and MAT 7.3 files, from 1 (fastest) to 9 (smallest)"));
    parquetCodecChoice = new QComboBox;
    parquetCodecChoice->addItem(QStringLiteral("zstd"), int(vxfr::parquet_codec::zstd));
    parquetCodecChoice->addItem(tr("None"), int(vxfr::parquet_codec::none));
    labelled(tr("Parquet compression"), parquetCodecChoice, tr("How the values of .parquet files are compressed"));
    verticalLayout->addSpacing(8);
    // A decimal comma beside comma delimiters would make every value two.
    const auto allowDecimalComma = [this] {
        const bool comma = delimiterChoice->currentData().toChar() == QChar(',');
        if (comma) decimalCommaBox->setChecked(false);
        decimalCommaBox->setEnabled(!comma);
    };
    // The call right after sets the state for the first item, a comma, so the box starts disabled;
    // the signal alone would wait for a change.
    connect(delimiterChoice, &QComboBox::currentIndexChanged, this, allowDecimalComma);
    allowDecimalComma();
}

void VXConverterOptionsWindow::setOutputChoices(const VXOutputChoices& choices) {
    timeRangeField->setText(choices.timeRange);
    isoTimeBox->setChecked(choices.timeFormat == vxfr::time_format::iso);
    headerChoice->setCurrentIndex(headerChoice->findData(int(choices.csv.header)));
    delimiterChoice->setCurrentIndex(delimiterChoice->findData(QChar(choices.csv.delimiter)));
    // Runs after the delimiter is set, so a decimal comma stored with comma delimiters comes back
    // unchecked.
    decimalCommaBox->setChecked(choices.csv.decimal_comma && decimalCommaBox->isEnabled());
    lineEndChoice->setCurrentIndex(lineEndChoice->findData(choices.csv.crlf));
    mat73Box->setChecked(choices.matVersion == vxfr::mat_version::v7_3);
    hdf5CompressionChoice->setValue(int(choices.hdf5Compression));
    parquetCodecChoice->setCurrentIndex(parquetCodecChoice->findData(int(choices.parquetCodec)));
}

void VXConverterOptionsWindow::chooseOutputFolder() {
    // Opens at the typed folder; a cancelled dialog returns an empty string and nothing changes.
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Write outputs into"), folderField->text());
    if (folder.isEmpty()) return;
    folderField->setText(folder);
    intoFolder->setChecked(true);
}

void VXConverterOptionsWindow::setBatchChoices(const VXBatchChoices& choices) {
    (choices.keepGoing ? goOnAfterFailure : stopAtFailure)->setChecked(true);
    (choices.outputFolder.isEmpty() ? besideRecordings : intoFolder)->setChecked(true);
    folderField->setText(choices.outputFolder);
    skipExistingBox->setChecked(choices.skipExisting);
}

void VXConverterOptionsWindow::refreshFields() {
    // Bytes to megabytes: the default 524288000 shows as 500. Only this field is fixed up here,
    // since the quotient can fall below 0.05 or need more than two decimals (1000000 bytes is
    // about 0.95 MB).
    sizeField->setText(formatMegabytes(static_cast<double>(options.file_size_limit) / bytesPerMegabyte));
    sizeField->fixup();
    rowsField->setText(formatCount(options.row_count_limit));
    filesField->setText(formatCount(options.max_output_files));
}

void VXConverterOptionsWindow::synchroniseRadioButtons() {
    // Checking one button of an exclusive pair unchecks the other.
    for (const LimitButtons& buttons : limitButtons)
        (*buttons.limited ? buttons.limit : buttons.unlimited)->setChecked(true);
}

// Only the three limits and the MAT 7.3 box return to their start; the time, CSV, compression and
// batch choices keep what is shown. Size and rows become unlimited with their display defaults
// shown, while files become limited to the default options' own value.
void VXConverterOptionsWindow::handleReset() {
    options = Options{};  // what the main window starts from
    sizeLimited = false;
    rowsLimited = false;
    options.file_size_limit = displayDefaults[0];
    options.row_count_limit = displayDefaults[1];
    filesLimited = true;
    mat73Box->setChecked(false);
    refreshFields();
    synchroniseRadioButtons();
}

void VXConverterOptionsWindow::handleAccept() {
    // A cleared flag writes 0, meaning unlimited. A limited field is fixed up first, so a
    // half-typed entry becomes a number in range; if it still yields none, the display default
    // stands in.
    options.file_size_limit = 0;
    if (sizeLimited) {
        sizeField->fixup();
        const auto megabytes = sizeField->toDouble();
        options.file_size_limit = megabytes ? roundToCount(*megabytes * bytesPerMegabyte) : displayDefaults[0];
    }
    options.row_count_limit = 0;
    if (rowsLimited) {
        rowsField->fixup();
        const auto rows = rowsField->toInteger();
        options.row_count_limit = rows ? countOf(*rows) : displayDefaults[1];
    }
    options.max_output_files = 0;
    if (filesLimited) {
        filesField->fixup();
        const auto files = filesField->toInteger();
        options.max_output_files = files ? countOf(*files) : displayDefaults[2];
    }
    const QString timeRange = timeRangeField->text().trimmed();
    // An empty range means every row. An unreadable one returns before any signal, so nothing is
    // submitted, though the limits above are already written into options.
    if (!timeRange.isEmpty() && !vxfr::parse_time_range(timeRange.toStdString())) {
        // Stays open on what cannot be read, as a field that refuses its text does.
        timeRangeField->setFocus();
        timeRangeField->selectAll();
        return;
    }
    vxfr::csv_dialect csv;
    csv.header = static_cast<vxfr::csv_header>(headerChoice->currentData().toInt());
    // The delimiter items hold ASCII characters, so the Latin-1 byte is the character itself.
    csv.delimiter = delimiterChoice->currentData().toChar().toLatin1();
    csv.decimal_comma = decimalCommaBox->isChecked();
    csv.crlf = lineEndChoice->currentData().toBool();
    emit outputChoicesSubmitted({timeRange, csv,
                                 isoTimeBox->isChecked() ? vxfr::time_format::iso : vxfr::time_format::seconds,
                                 mat73Box->isChecked() ? vxfr::mat_version::v7_3 : vxfr::mat_version::level5,
                                 unsigned(hdf5CompressionChoice->value()),
                                 static_cast<vxfr::parquet_codec>(parquetCodecChoice->currentData().toInt())});
    // Into a folder that was never named means beside the recordings.
    const QString folder = folderField->text().trimmed();
    emit batchChoicesSubmitted(
        {goOnAfterFailure->isChecked(), intoFolder->isChecked() ? folder : QString(), skipExistingBox->isChecked()});
    // Goes out last, after both sets of choices.
    emit optionsSubmitted(options);
}
