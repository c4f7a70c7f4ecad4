/*
 * Builds the inspection window for one recording and runs its readings. startReading hands a job
 * to the window's serial queue, which calls the inspection engine and posts each report (header,
 * progress, survey, bins, failure) back to the window's thread. Each report carries the number of
 * its reading and is dropped if a newer reading has begun, so only the latest one touches the
 * widgets. The header fills the fact tables and the column list, ticked columns become plot
 * series, and the plot's drag or wheel requests start a new reading of that row range. A shared
 * atomic flag per reading lets Cancel, a newer reading or destruction stop the job.
 */
#include "vx_converter_window/VXInspectorWindow.h"

#include "support/core/iso_time.h"
#include "support/core/serial_queue.h"
#include "vx_converter_window/TNProgressBar.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

// What the header tells, as the tables show it; made on the reading thread.
struct VXInspectorWindow::Header {
    QString version;
    QList<QStringList> channels;  // number, rate, record, processing, constant
    QList<QStringList> columns;   // number, name, format, source
    QString text;
    // Index, from 0, of the time column among the output columns; none when the recording has
    // none.
    std::optional<std::size_t> timeColumn;
};

namespace {

// Distinct on white and for the common kinds of colour blindness.
const QColor seriesColors[] = {QColor(0x00, 0x72, 0xB2), QColor(0xD5, 0x5E, 0x00), QColor(0x00, 0x9E, 0x73),
                               QColor(0xCC, 0x79, 0xA7), QColor(0xE6, 0x9F, 0x00), QColor(0x56, 0xB4, 0xE9),
                               QColor(0x44, 0x44, 0x44), QColor(0xF0, 0x42, 0x42)};

// Makes a flat table with the given column titles; each column sizes itself to its contents.
QTreeWidget* factTable(const QStringList& titles) {
    auto* table = new QTreeWidget;
    table->setHeaderLabels(titles);
    table->setRootIsDecorated(false);
    table->setUniformRowHeights(true);
    table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return table;
}

}  // namespace

// The header's facts as the tables show them.
VXInspectorWindow::Header VXInspectorWindow::headerOf(const vxfr::inspected_header& read) {
    Header header;
    // The version is a single character, shown as itself.
    header.version = QString(QChar::fromLatin1(read.version));
    for (const vxfr::ChannelSpec& channel : read.channels)
        header.channels << QStringList{
            QString::number(channel.number), VXPlotView::shortestText(read.rate) + QStringLiteral(" Hz"),
            QString::fromStdString(channel.record_spec), QString::fromStdString(channel.processing_spec),
            VXPlotView::shortestText(channel.constant)};
    // Columns are numbered from 1 for display, while ticking and timeColumn count them from 0.
    for (std::size_t i = 0; i < read.columns.size(); ++i)
        header.columns << QStringList{QString::number(i + 1), QString::fromStdString(read.columns[i].name),
                                      QString::fromStdString(read.columns[i].format),
                                      QString::fromStdString(read.columns[i].source)};
    header.text = QString::fromStdString(read.text);
    header.timeColumn = read.time_column;
    return header;
}

// Qt::Window makes this a top-level window even when it has a parent.
VXInspectorWindow::VXInspectorWindow(const QString& recording, QWidget* parent)
    : QWidget(parent, Qt::Window),
      path(recording),
      versionValue(new QLabel),
      startValue(new QLabel),
      endValue(new QLabel),
      durationValue(new QLabel),
      rowsValue(new QLabel),
      dataEndValue(new QLabel),
      channelsTable(factTable({tr("Channel"), tr("Rate"), tr("Record"), tr("Processing"), tr("Constant")})),
      columnsTable(factTable({tr("#"), tr("Name"), tr("Format"), tr("Source")})),
      headerText(new QPlainTextEdit),
      filter(new QLineEdit),
      columnList(new QListWidget),
      plotView(new VXPlotView),
      statusLabel(new QLabel),
      progressBar(new TNProgressBar),
      cancelButton(new QPushButton(tr("Cancel"))),
      wholeButton(new QPushButton(tr("Whole recording"))),
      convertButton(new QPushButton(tr("Convert the selection..."))),
      cancelled(std::make_shared<std::atomic<bool>>(false)),
      worker(std::make_unique<vx::serial_queue>("inspector")) {
    // Closing deletes the window, which runs the destructor that cancels and joins any reading.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Inspect %1").arg(QFileInfo(recording).fileName()));
    resize(1100, 680);
    buildLayout();

    connect(filter, &QLineEdit::textChanged, this, &VXInspectorWindow::setFilter);
    connect(columnList, &QListWidget::itemChanged, this, &VXInspectorWindow::updateSeries);
    connect(plotView, &VXPlotView::rangeRequested, this, &VXInspectorWindow::showRows);
    connect(cancelButton, &QPushButton::clicked, this, &VXInspectorWindow::cancelReading);
    connect(wholeButton, &QPushButton::clicked, this, &VXInspectorWindow::showWhole);
    // The conversion takes the ticked columns and the range the plot shows at the moment of the
    // click.
    connect(convertButton, &QPushButton::clicked, this,
            [this] { emit selectionConversionRequested(path, tickedColumns(), firstRow(), stopRow()); });
    // Once shown, when the plot has its width.
    QTimer::singleShot(0, this, &VXInspectorWindow::showWhole);
}

VXInspectorWindow::~VXInspectorWindow() {
    // The reading stops at its next block, and no report of it comes after the join.
    cancelled->store(true);
    // Resetting the queue joins its thread, so no job calls report afterwards; reports already
    // posted are discarded with the window, their context object.
    worker.reset();
}

// Puts the facts and tabs, the column picker and the plot side by side in a splitter, with a bar
// of status, progress and buttons below.
void VXInspectorWindow::buildLayout() {
    auto* facts = new QWidget;
    auto* form = new QFormLayout(facts);
    const std::pair<QString, QLabel*> rows[] = {
        {tr("Version"), versionValue},   {tr("Start"), startValue}, {tr("End"), endValue},
        {tr("Duration"), durationValue}, {tr("Rows"), rowsValue},   {tr("Data end"), dataEndValue},
    };
    for (const auto& [title, value] : rows) {
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        form->addRow(title, value);
    }
    // Object names let each widget be found by name, for instance with findChild.
    versionValue->setObjectName(QStringLiteral("version"));
    startValue->setObjectName(QStringLiteral("start"));
    endValue->setObjectName(QStringLiteral("end"));
    durationValue->setObjectName(QStringLiteral("duration"));
    rowsValue->setObjectName(QStringLiteral("rows"));
    dataEndValue->setObjectName(QStringLiteral("dataEnd"));
    channelsTable->setObjectName(QStringLiteral("channels"));
    columnsTable->setObjectName(QStringLiteral("columns"));
    headerText->setObjectName(QStringLiteral("headerText"));
    headerText->setReadOnly(true);
    convertButton->setObjectName(QStringLiteral("convertSelection"));
    // The channels table spans the form's whole width below the labelled facts.
    form->addRow(channelsTable);

    auto* tabs = new QTabWidget;
    tabs->addTab(facts, tr("Facts"));
    tabs->addTab(columnsTable, tr("Columns"));
    tabs->addTab(headerText, tr("Header text"));

    auto* picker = new QWidget;
    auto* pickerLayout = new QVBoxLayout(picker);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    filter->setPlaceholderText(tr("Filter columns"));
    filter->setClearButtonEnabled(true);
    pickerLayout->addWidget(filter);
    pickerLayout->addWidget(columnList);

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs);
    splitter->addWidget(picker);
    splitter->addWidget(plotView);
    // The plot, the third pane, takes any extra width as the window grows.
    splitter->setStretchFactor(2, 1);
    splitter->setSizes({370, 150, 580});

    // The bar counts in percent, 0 to 100, as showProgress sets it.
    progressBar->setFixedSize(180, 10);
    progressBar->setMaximum(100);
    progressBar->setProgressType(TNProgressBar::Determinate);
    auto* bar = new QHBoxLayout;
    bar->addWidget(statusLabel, 1);
    bar->addWidget(progressBar);
    bar->addWidget(cancelButton);
    bar->addWidget(wholeButton);
    bar->addWidget(convertButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(bar);
}

// List positions of the checked items; these equal column indices because showHeader adds one item
// per header column, in order.
std::vector<std::size_t> VXInspectorWindow::tickedColumns() const {
    std::vector<std::size_t> ticked;
    for (int i = 0; i < columnList->count(); ++i)
        if (columnList->item(i)->checkState() == Qt::Checked) ticked.push_back(std::size_t(i));
    return ticked;
}

// An out-of-range column finds no item and is ignored; a change of state emits itemChanged, which
// calls updateSeries.
void VXInspectorWindow::setTicked(std::size_t column, bool ticked) {
    if (QListWidgetItem* item = columnList->item(int(column)))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// Hides each column whose name lacks the text, ignoring case; an empty text shows every column.
// The text is written back only when it differs, so a call from textChanged does not set it again.
void VXInspectorWindow::setFilter(const QString& text) {
    if (filter->text() != text) filter->setText(text);
    for (int i = 0; i < columnList->count(); ++i)
        columnList->item(i)->setHidden(!columnList->item(i)->text().contains(text, Qt::CaseInsensitive));
}

std::uint64_t VXInspectorWindow::firstRow() const { return plotView->firstRow(); }

std::uint64_t VXInspectorWindow::stopRow() const { return plotView->stopRow(); }

// No range: the whole recording is read.
void VXInspectorWindow::showWhole() { startReading(std::nullopt); }

void VXInspectorWindow::showRows(std::uint64_t first, std::uint64_t stop) { startReading(std::pair(first, stop)); }

// Sets only the current reading's flag; the job ends and reports Cancelled.
void VXInspectorWindow::cancelReading() { cancelled->store(true); }

// Reads on the window's thread: the whole recording with its survey, or a range of rows alone.
// Every report is queued to this window, tagged with the reading it belongs to.
void VXInspectorWindow::startReading(std::optional<std::pair<std::uint64_t, std::uint64_t>> rows) {
    // The old job keeps its own flag, now set, while this reading gets a fresh one that starts
    // clear.
    cancelled->store(true);
    cancelled = std::make_shared<std::atomic<bool>>(false);
    // Every report of this reading carries this number; reports of older readings fail the check
    // below and are dropped.
    const int reading = ++generation;
    readingNow = true;
    cancelButton->setEnabled(true);
    progressBar->setValue(0);
    progressBar->show();
    statusLabel->setText(rows ? tr("Reading rows %1 to %2...").arg(rows->first).arg(rows->second)
                              : tr("Reading the recording..."));
    // Bins wanted equal the plot area's width in pixels, at least 1.
    vxfr::inspection_request request{path.toStdString(), std::size_t(plotView->binsWanted()), rows};
    // Posts a callable to the window's thread; the generation check runs there, so generation is
    // only ever read and written on that thread.
    const auto report = [this, reading](auto show) {
        QMetaObject::invokeMethod(
            this,
            [this, reading, show = std::move(show)] {
                if (reading == generation) show(this);
            },
            Qt::QueuedConnection);
    };
    // The job holds its own copy of the flag pointer, so replacing cancelled for a later reading
    // leaves this flag alive and set.
    worker->async([report, request = std::move(request), stop = cancelled] {
        vxfr::inspection_reports reports;
        // The header is turned into table rows on the reading thread, so the window thread only
        // fills widgets.
        reports.header = [&](const vxfr::inspected_header& read) {
            report([header = headerOf(read)](VXInspectorWindow* window) { window->showHeader(header); });
        };
        // Progress at most every 50 ms: more would only keep the user-interface thread busy.
        auto last = std::chrono::steady_clock::now();
        // Since last starts when the job starts, progress in its first 50 ms is dropped too.
        reports.progress = [&](double fraction) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(50)) return;
            last = now;
            report([fraction](VXInspectorWindow* window) { window->showProgress(fraction); });
        };
        // Blocks the worker thread until the inspection ends, calling the callbacks above as it
        // goes.
        vxfr::recording_inspection read = vxfr::inspect_recording(request, *stop, reports);
        switch (read.outcome) {
        case vxfr::inspection_outcome::read:
            // The survey is posted before the bins, so showBins already has the new total rows for
            // its status text.
            if (read.survey)
                report([survey = std::move(*read.survey)](VXInspectorWindow* window) { window->showSurvey(survey); });
            report([bins = std::move(read.bins), first = read.first_row](VXInspectorWindow* window) {
                window->showBins(bins, first);
            });
            break;
        case vxfr::inspection_outcome::cancelled:
            report([](VXInspectorWindow* window) { window->showFailure(tr("Cancelled.")); });
            break;
        case vxfr::inspection_outcome::failed:
            report(
                [why = QString::fromStdString(read.failure)](VXInspectorWindow* window) { window->showFailure(why); });
            break;
        }
    });
}

// Rebuilds both tables and the column list from scratch, ticks the defaults and clears the time
// origin so the next bins set it.
void VXInspectorWindow::showHeader(const Header& header) {
    versionValue->setText(header.version);
    channelsTable->clear();
    for (const QStringList& channel : header.channels) channelsTable->addTopLevelItem(new QTreeWidgetItem(channel));
    columnsTable->clear();
    // Blocking the list's signals keeps itemChanged from calling updateSeries for each item; it
    // runs once at the end.
    const QSignalBlocker quiet(columnList);
    columnList->clear();
    std::size_t ticked = 0;
    for (const QStringList& column : header.columns) {
        columnsTable->addTopLevelItem(new QTreeWidgetItem(column));
        auto* item = new QListWidgetItem(column[1], columnList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The first two columns that are not the time start ticked, so the first plot shows something.
        const bool isTime = header.timeColumn && std::size_t(columnList->count() - 1) == *header.timeColumn;
        const bool tick = !isTime && ticked < 2;
        ticked += tick ? 1 : 0;
        item->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    }
    headerText->setPlainText(header.text);
    timeColumn = header.timeColumn;
    // A new header may bring a different time column, so the origin is taken afresh from the next
    // bins.
    originKnown = false;
    // Applies the current filter to the new items.
    setFilter(filter->text());
    updateSeries();
}

void VXInspectorWindow::showSurvey(const vxfr::recording_survey& survey) {
    // The total also bounds how far the plot can zoom out.
    totalRows = survey.rows;
    plotView->setTotalRows(survey.rows);
    rowsValue->setText(QString::number(survey.rows));
    const QString none = QStringLiteral("-");
    startValue->setText(survey.first_time ? QString::fromStdString(vxfr::iso8601_utc(*survey.first_time)) : none);
    endValue->setText(survey.last_time ? QString::fromStdString(vxfr::iso8601_utc(*survey.last_time)) : none);
    // Duration shows only when a first time exists.
    durationValue->setText(survey.first_time ? VXPlotView::shortestText(survey.duration) + QStringLiteral(" s") : none);
    dataEndValue->setText(QString::fromStdString(vxfr::describe(survey.end)));
    // An early end is shown in an amber colour; any other end clears the style.
    dataEndValue->setStyleSheet(vxfr::ended_early(survey.end) ? QStringLiteral("color: #B26B00;") : QString());
}

void VXInspectorWindow::showBins(std::shared_ptr<const vxfr::plot_reduction> bins, std::uint64_t first) {
    // The origin is the smallest time in the first bin, kept until showHeader clears originKnown;
    // e.g. a first time of 1000.25 s puts that row at 0 s.
    if (!originKnown && timeColumn && bins->bins() > 0) {
        timeOrigin = bins->min(0, *timeColumn);
        originKnown = true;
    }
    const QString title = timeColumn ? tr("Time from the first row (s)") : tr("Row");
    // Without a time column x is the row number itself, from 0.
    plotView->setReduction(std::move(bins), first, timeColumn, timeColumn ? timeOrigin : 0.0, title);
    readingNow = false;
    progressBar->hide();
    cancelButton->setEnabled(false);
    // Convert is enabled only if some column is ticked, now that the reading is over.
    convertButton->setEnabled(!tickedColumns().empty());
    statusLabel->setText(tr("Rows %1 to %2 of %3").arg(firstRow()).arg(stopRow()).arg(totalRows));
    emit readingFinished();
}

// Truncates: 0.437 gives 43.
void VXInspectorWindow::showProgress(double fraction) { progressBar->setValue(int(fraction * 100.0)); }

void VXInspectorWindow::showFailure(const QString& why) {
    readingNow = false;
    progressBar->hide();
    cancelButton->setEnabled(false);
    statusLabel->setText(why);
    emit readingFinished();
}

// Colours go by position among the ticked columns and cycle after eight, so the ninth ticked
// column reuses the first colour.
void VXInspectorWindow::updateSeries() {
    QList<VXPlotView::Series> series;
    for (const std::size_t column : tickedColumns())
        series << VXPlotView::Series{column, columnList->item(int(column))->text(),
                                     seriesColors[series.size() % std::size(seriesColors)]};
    plotView->setSeries(series);
    // Converting waits for the reading to end, since its range comes from the plot.
    convertButton->setEnabled(!series.isEmpty() && !readingNow);
}
