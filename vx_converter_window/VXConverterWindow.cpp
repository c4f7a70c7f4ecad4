/*
 * The main window gathers recordings from drops, file dialogs, queued paths or an inspector's
 * selection into `files`, builds a batch request from the stored choices, and hands a conversion
 * job to the starter it was given. The job's progress, per-recording and end callbacks update the
 * results rows that begin at firstRow, the progress bar, the label and the status view. The status
 * view's state doubles as the window's idle flag, which gates drops, queued files and closing. At
 * the batch's end, unsettled rows are settled from the batch result, failures are reported, and a
 * quit asked for during the run is carried out.
 */
#include "vx_converter_window/VXConverterWindow.h"

#include "engine/batch/batch_request.h"
#include "engine/batch/conversion_job.h"
#include "engine/batch/recording_search.h"
#include "engine/conversion/row_slice.h"
#include "engine/outputs/output_tree.h"
#include "support/core/cpprintf.h"
#include "support/qt/VXColorPalette.h"
#include "support/qt/cpprintf_qstring.h"
#include "vx_converter_window/TNProgressBar.h"
#include "vx_converter_window/TNRadioButton.h"
#include "vx_converter_window/VXConverterAboutDialog.h"
#include "vx_converter_window/VXConverterFailure.h"
#include "vx_converter_window/VXConverterFormatView.h"
#include "vx_converter_window/VXConverterLinks.h"
#include "vx_converter_window/VXConverterOptionsWindow.h"
#include "vx_converter_window/VXConverterResultsView.h"
#include "vx_converter_window/VXConverterSettings.h"
#include "vx_converter_window/VXConverterStatusView.h"
#include "vx_converter_window/VXInspectorWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace {

// vx::string is read through str(), which QString::fromStdString takes as UTF-8.
QString fromUtf8(const vx::string& text) { return QString::fromStdString(text.str()); }

QString fromUtf8View(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// QT_TRANSLATE_NOOP marks each literal for extraction under the VXConverterWindow context;
// translate looks up the translation at run time.
std::string optionWords(vxfr::format_option option) {
    const auto words = [](const char* text) {
        return QCoreApplication::translate("VXConverterWindow", text).toStdString();
    };
    switch (option) {
    case vxfr::format_option::csv_dialect:
        return words(
            QT_TRANSLATE_NOOP("VXConverterWindow", "the CSV header, delimiter, decimal comma and line ending"));
    case vxfr::format_option::hdf5_compression:
        return words(QT_TRANSLATE_NOOP("VXConverterWindow", "the HDF5 compression"));
    case vxfr::format_option::mat_version: return words(QT_TRANSLATE_NOOP("VXConverterWindow", "the MAT version"));
    case vxfr::format_option::parquet_codec:
        return words(QT_TRANSLATE_NOOP("VXConverterWindow", "the Parquet compression"));
    case vxfr::format_option::standard_output: return words(QT_TRANSLATE_NOOP("VXConverterWindow", "standard output"));
    }
    // Reached only for a value outside the listed options.
    return {};
}

// The options as the Preferences dialog names them, the formats as the window's buttons stand for them.
const vxfr::option_spelling windowSpelling{
    optionWords,
    [](vxfr::format_option option, std::string_view value) {
        // For the HDF5 option with value "5" this gives "with the HDF5 compression 5".
        return QCoreApplication::translate("VXConverterWindow", "with %1 %2")
            .arg(QString::fromStdString(optionWords(option)), fromUtf8View(value))
            .toStdString();
    },
    [](const vxfr::output_format& row) { return std::string(row.description); },
};

}  // namespace

// Delegates with a starter that runs the job through vxfr::start_job; the other constructor
// accepts any starter.
VXConverterWindow::VXConverterWindow(QWidget* parent)
    : VXConverterWindow([](vxfr::conversion_job job) { return vxfr::start_job(std::move(job)); }, parent) {}

VXConverterWindow::VXConverterWindow(BatchStarter starter, QWidget* parent)
    : QMainWindow(parent),
      statusView(new VXConverterStatusView),
      formatView(new VXConverterFormatView),
      progressBar(new TNProgressBar),
      cancelButton(new QPushButton),
      dropLabel(new QLabel),
      batchLabel(new QLabel),
      results(new VXConverterResultsView),
      cancelFlag(std::make_shared<std::atomic<bool>>(false)),
      startBatch(std::move(starter)),
      queuedFilesCheck(new QTimer(this)) {
    // The stored options are in place before the layout and menus are built.
    loadOptions();

    setFixedSize(360, 460);
    setWindowTitle(tr("Varden Instruments File Converter"));
    setWindowIcon(QIcon(QStringLiteral(":/vx_converter_window/Resources/icon_app_win.png")));
    setAcceptDrops(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    buildLayout();

    // Cancelling only raises the flag; the batch then ends through its done callback, which calls
    // finishBatch.
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancelFlag->store(true); });
    connect(formatView, &VXConverterFormatView::eventFormatChanged, this, &VXConverterWindow::handleFormatChange);
    connect(queuedFilesCheck, &QTimer::timeout, this, &VXConverterWindow::startQueuedFiles);
    connect(results, &VXConverterResultsView::inspectRequested, this, &VXConverterWindow::inspect);

    buildMenus();

    // Runs after the eventFormatChanged connection, so any signal this emits reaches
    // handleFormatChange and sets currentFormat.
    formatView->setFormat(defaultFormat());
}

void VXConverterWindow::buildLayout() {
    auto* container = new QWidget;
    container->setFixedWidth(360);
    container->setObjectName(QStringLiteral("container"));
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 30, 0, 10);
    column->setSpacing(10);

    dropLabel->setText(tr("Drag files or folders here"));
    dropLabel->setFixedHeight(30);
    dropLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(dropLabel);

    column->addWidget(statusView, 0, Qt::AlignHCenter);

    auto* progressRow = new QWidget;
    auto* rowLayout = new QHBoxLayout(progressRow);
    rowLayout->setContentsMargins(44, 0, 0, 0);
    progressBar->setStyleSheet(QStringLiteral("qproperty-borderRadius: 5"));
    progressBar->setFixedSize(180, 10);
    progressBar->setMaximum(100);
    progressBar->setMinimum(0);
    progressBar->setBackgroundColor(QColor(0x6B, 0x73, 0x81));
    progressBar->setProgressColor(QColor(0xB5, 0xBA, 0xBF));
    progressBar->setProgressType(TNProgressBar::Determinate);
    rowLayout->addWidget(progressBar, 0, Qt::AlignHCenter);
    // Hidden until start shows it, and hidden again by finishBatch.
    progressBar->hide();

    auto* cancelHolder = new QWidget;
    cancelHolder->setFixedSize(33, 23);
    auto* holderLayout = new QVBoxLayout(cancelHolder);
    holderLayout->setContentsMargins(10, 0, 0, 0);
    cancelButton->setIcon(QIcon(QStringLiteral(":/vx_converter_window/Resources/buttonExitHighlighted.png")));
    cancelButton->setFixedSize(23, 23);
    cancelButton->setIconSize(QSize(21, 21));
    holderLayout->addWidget(cancelButton);
    // Shown only while a batch runs.
    cancelButton->hide();
    cancelButton->raise();
    rowLayout->addWidget(cancelHolder);
    rowLayout->setAlignment(Qt::AlignHCenter);
    column->addWidget(progressRow);

    // The recording being converted and how far the batch is, then how the batch ended.
    batchLabel->setObjectName(QStringLiteral("batchLabel"));
    batchLabel->setFixedWidth(340);
    batchLabel->setWordWrap(true);
    batchLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(batchLabel, 0, Qt::AlignHCenter);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("QFrame { color: #747C89; }"));
    column->addWidget(line);

    // One button for each row of the format table, labelled with the extension and keyed by the
    // format value.
    for (const vxfr::output_format& format : vxfr::output_formats())
        formatView->addFormat(fromUtf8View(format.extension), format.value);
    column->addWidget(formatView, 0, Qt::AlignHCenter);
    results->setFixedHeight(170);
    column->addWidget(results);
    column->addStretch(1);

    setCentralWidget(container);
}

void VXConverterWindow::buildMenus() {
    QMenu* fileMenu = menuBar()->addMenu(tr("File"));
    QAction* openFile = fileMenu->addAction(tr("Open file..."), this, &VXConverterWindow::handleOpenFiles);
    openFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction* openFolder = fileMenu->addAction(tr("Open folder..."), this, &VXConverterWindow::handleOpenFolder);
    openFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    QAction* inspectFile =
        fileMenu->addAction(tr("Inspect recording..."), this, &VXConverterWindow::handleInspectRecording);
    inspectFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    auto* preferences = new QAction(tr("Preferences"), this);
    // The role lets Qt move the action to the platform's usual Preferences place, such as the
    // application menu on macOS.
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, &VXConverterWindow::createOptionsWindow);
    fileMenu->addAction(preferences);
    // Closing runs closeEvent, which may refuse while a batch runs.
    QAction* exit = fileMenu->addAction(tr("Exit"), this, &QWidget::close);
    // Spelled out: QKeySequence::Quit is empty wherever the platform theme names no Quit key.
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* helpMenu = menuBar()->addMenu(tr("Help"));
    helpMenu->addAction(tr("Varden Instruments website..."), this, &VXConverterWindow::handleHelpWebsite);
    helpMenu->addAction(tr("Report an issue..."), this, &VXConverterWindow::handleHelpIssueReport);
    helpMenu->addAction(tr("Privacy policy..."), this, &VXConverterWindow::handleHelpPrivacyPolicy);
    helpMenu->addAction(tr("About..."), this, &VXConverterWindow::handleAbout);
}

void VXConverterWindow::handleFormatChange(DEVezoVerurizurFormat format) {
    currentFormat = format;
    // Each change of format is stored right away, so the next launch opens on it.
    setDefaultFormat(format);
}

DEVezoVerurizurFormat VXConverterWindow::defaultFormat() const { return loadStoredFormat(); }

void VXConverterWindow::setDefaultFormat(DEVezoVerurizurFormat format) { storeFormat(format); }

void VXConverterWindow::loadOptions() {
    // The current options act as defaults for any limit not stored.
    options = loadStoredOptions(options);
    choices = loadBatchChoices();
    outputChoices = loadOutputChoices();
}

void VXConverterWindow::saveOptions() {
    storeOptions(options);
    storeBatchChoices(choices);
    storeOutputChoices(outputChoices);
}

void VXConverterWindow::createOptionsWindow() {
    // The dialog is parented to the window, so findChild sees an open one and no second one is
    // created.
    if (findChild<VXConverterOptionsWindow*>()) return;  // one is open already
    auto* dialog = new VXConverterOptionsWindow(options, this);
    dialog->setBatchChoices(choices);
    dialog->setOutputChoices(outputChoices);
    // The batch and output choices only replace the members here; they reach the settings when the
    // optionsSubmitted handler calls saveOptions.
    connect(dialog, &VXConverterOptionsWindow::batchChoicesSubmitted, this,
            [this](const VXBatchChoices& submitted) { choices = submitted; });
    connect(dialog, &VXConverterOptionsWindow::outputChoicesSubmitted, this,
            [this](const VXOutputChoices& submitted) { outputChoices = submitted; });
    connect(dialog, &VXConverterOptionsWindow::optionsSubmitted, this,
            [this, dialog](vx::convert::options_t submitted) {
                options = submitted;
                saveOptions();
                dialog->close();
            });
    // open shows the dialog window-modal, and the call returns at once.
    dialog->open();
}

void VXConverterWindow::handleAbout() { (new VXConverterAboutDialog(this))->open(); }

void VXConverterWindow::handleHelpWebsite() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(VXConverterLinks::website)));
}

void VXConverterWindow::handleHelpIssueReport() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(VXConverterLinks::issueReport)));
}

void VXConverterWindow::handleHelpPrivacyPolicy() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(VXConverterLinks::privacyPolicy)));
}

void VXConverterWindow::addFile(const QFileInfo& info) {
    // A folder contributes every path find_recordings returns and skips the .vx check; a single
    // file must pass it.
    if (info.isDir()) {
        std::vector<std::string> found;
        try {
            // Only filesystem errors are caught; any other exception from the search propagates.
            found = vxfr::find_recordings(info.filePath().toStdString());
        } catch (const std::filesystem::filesystem_error&) {
            // A folder that cannot be read holds nothing to convert, as an empty one.
        }
        for (const std::string& path : found) files.append(QString::fromStdString(path));
    } else if (validateInputFile(info)) {
        files.append(info.filePath());
    }
}

bool VXConverterWindow::validateInputFile(const QFileInfo& info) {
    const QString suffix = info.suffix();
    // The test ignores case, so "RUN.VX" is accepted.
    if (suffix.compare(QLatin1String("vx"), Qt::CaseInsensitive) == 0) return true;
    // One box per rejected file, so dropping three unsupported files shows three boxes.
    QMessageBox::warning(this, tr("Unsupported input file type"), tr("Unsupported input file type: ") + suffix,
                         QMessageBox::Ok);
    return false;
}

void VXConverterWindow::prepareFiles(const QList<QUrl>& urls) {
    // A fresh list for each batch; files from the previous one are dropped.
    files.clear();
    // Below the output folder a dropped folder's tree is kept as vxconvert -O keeps it; a batch
    // has one such tree, the first folder's, and what lies outside it goes straight in.
    const auto folders =
        std::count_if(urls.cbegin(), urls.cend(), [](const QUrl& url) { return QFileInfo(url.toLocalFile()).isDir(); });
    const auto firstFolder =
        std::find_if(urls.cbegin(), urls.cend(), [](const QUrl& url) { return QFileInfo(url.toLocalFile()).isDir(); });
    outputSource =
        firstFolder == urls.cend()
            ? QString()
            : QString::fromStdString(vxfr::mirrored_source(firstFolder->toLocalFile().toStdString(), folders > 1));
    for (const QUrl& url : urls) addFile(QFileInfo(url.toLocalFile()));
    if (!files.isEmpty())
        start();
    else
        batchLabel->setText(tr("Nothing to convert: no recording (.vx) among what was given."));
}

void VXConverterWindow::queueFiles(const QStringList& paths) {
    for (const QString& path : paths) queuedFiles << QUrl::fromLocalFile(path);
    // A drop lands only on an idle window with no dialog open, and no one signal tells when both
    // hold again; a short poll does, while anything waits.
    queuedFilesCheck->start(100);
    // Tries once at once, so a queue arriving at an idle window starts without waiting for the
    // first tick.
    startQueuedFiles();
}

void VXConverterWindow::startQueuedFiles() {
    if (!idle() || QApplication::activeModalWidget()) return;
    // Stopped before starting, as prepareFiles makes the window busy and the queue is emptied in
    // the same step.
    queuedFilesCheck->stop();
    // std::exchange empties the queue before the batch starts, so paths queued during the batch
    // wait for the next one.
    if (!queuedFiles.isEmpty()) prepareFiles(std::exchange(queuedFiles, {}));
}

namespace {

// Where a file dialog opens: the last folder chosen from, or the working folder at first.
QUrl lastFolderUrl() {
    const QString folder = loadLastFolder();
    // An empty URL lets the dialog choose its own starting folder.
    return folder.isEmpty() ? QUrl() : QUrl::fromLocalFile(folder);
}

}  // namespace

void VXConverterWindow::handleOpenFiles() {
    // Cleared even when the dialog is cancelled.
    files.clear();
    const QList<QUrl> chosen =
        QFileDialog::getOpenFileUrls(this, tr("Convert files"), lastFolderUrl(), tr("VX Files (*.vx)"));
    if (chosen.isEmpty()) return;
    // The folder of the first chosen file becomes the next starting folder.
    storeLastFolder(QFileInfo(chosen.front().toLocalFile()).absolutePath());
    prepareFiles(chosen);
}

void VXConverterWindow::handleOpenFolder() {
    files.clear();
    const QUrl folder =
        QFileDialog::getExistingDirectoryUrl(this, tr("Convert files"), lastFolderUrl(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return;
    // absolutePath of a folder is its parent: choosing /data/runs stores /data.
    storeLastFolder(QFileInfo(folder.toLocalFile()).absolutePath());
    prepareFiles({folder});
}

void VXConverterWindow::handleInspectRecording() {
    const QUrl chosen =
        QFileDialog::getOpenFileUrl(this, tr("Inspect recording"), lastFolderUrl(), tr("VX Files (*.vx)"));
    if (chosen.isEmpty()) return;
    storeLastFolder(QFileInfo(chosen.toLocalFile()).absolutePath());
    inspect(chosen.toLocalFile());
}

VXInspectorWindow* VXConverterWindow::inspect(const QString& recording) {
    // Parented to the window and shown without blocking it; several inspectors can be open at
    // once.
    auto* inspector = new VXInspectorWindow(recording, this);
    connect(inspector, &VXInspectorWindow::selectionConversionRequested, this, &VXConverterWindow::convertSelection);
    inspector->show();
    return inspector;
}

void VXConverterWindow::convertSelection(const QString& recording, const std::vector<std::size_t>& columns,
                                         std::uint64_t first, std::uint64_t stop) {
    // A selection never joins a running batch; the label tells the user to wait.
    if (!idle()) {
        batchLabel->setText(tr("A batch is running: convert the selection once it has ended."));
        return;
    }
    // Cleared so the selection's output is not placed under the folder tree of an earlier drop.
    outputSource.clear();
    files = {recording};
    // The selected columns and rows wait in members until start moves them into the job and the
    // request.
    selectedColumns = columns;
    selectedRows = vxfr::slice_of_rows(first, stop, 1);
    start();
}

bool VXConverterWindow::idle() const { return statusView->uiState() == VXConverterStatusView::VXConverterUIStateIdle; }

void VXConverterWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (idle())
        event->acceptProposedAction();
    else
        event->ignore();
}

void VXConverterWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (idle()) {
        event->acceptProposedAction();
        event->setDropAction(Qt::MoveAction);
    } else {
        event->ignore();
    }
}

void VXConverterWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    if (idle())
        event->accept();
    else
        event->ignore();
}

void VXConverterWindow::dropEvent(QDropEvent* event) {
    if (!idle()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (!event->mimeData()->hasUrls()) return;
    // With Alt held a recording is looked at instead of converted.
    if (event->modifiers().testFlag(Qt::AltModifier)) {
        for (const QUrl& url : event->mimeData()->urls())
            if (QFileInfo(url.toLocalFile()).isFile()) inspect(url.toLocalFile());
        return;
    }
    prepareFiles(event->mimeData()->urls());
}

void VXConverterWindow::start() {
    // New rows are appended after those of earlier batches; firstRow marks where this batch's rows
    // begin.
    firstRow = results->rows();
    // job_for returns either a job or the text of a refusal.
    std::variant<vxfr::conversion_job, std::string> made = vxfr::job_for(batchRequest(), windowSpelling);
    if (const std::string* refusal = std::get_if<std::string>(&made)) {
        refuseBatch(QString::fromStdString(*refusal));
        return;
    }
    vxfr::conversion_job& job = std::get<vxfr::conversion_job>(made);
    // Menus and format buttons are locked so the format and options cannot change during the run.
    setWindowEnabled(false);
    progressBar->show();

    job.files.reserve(std::size_t(files.size()));
    for (const QString& file : files) {
        job.files.emplace_back(file.toStdString());
        // Rows are added in file order, so row firstRow + i belongs to files[i], the index that
        // the callbacks receive.
        results->add(file);
    }
    // Moved out with std::exchange so a column selection applies to one batch only.
    job.settings.columns = std::exchange(selectedColumns, {});
    // Cleared after batchRequest has copied them into the request.
    selectedRows = {};  // the request took them
    if (job.output_dir) job.output_dir->source = outputSource.toStdString();
    // Emptied per batch, so showFailures reports only this batch's failed recordings.
    failures.clear();

    // The calls arrive through the main-thread queue, possibly after this window is gone.
    const QPointer<VXConverterWindow> self(this);
    job.progress = [self](int fileIndex, double fraction) {
        if (self) self->showProgress(fileIndex, fraction);
    };
    job.recording_done = [self](int fileIndex, vxfr::batch_result outcome) {
        if (self) self->finishRecording(fileIndex, outcome);
    };
    job.done = [self](vxfr::batch_result result) {
        if (self) self->finishBatch(result);
    };
    // The cancel button and closeEvent set this flag, the one the running batch watches.
    cancelFlag = startBatch(std::move(job));

    batchLabel->clear();
    cancelButton->show();
    // Sets the status view to Running, which makes idle() false and refuses drops from here on.
    statusView->start();
}

// The Preferences hold an option for every format at once; the batch gets those its format takes,
// so that a choice made for another format never stops it.
vxfr::batch_request VXConverterWindow::batchRequest() const {
    vxfr::batch_request request;
    request.format = currentFormat;
    request.limits = options;
    request.slice = selectedRows;
    request.time_range = vxfr::parse_time_range(outputChoices.timeRange.toStdString());
    request.time_format = outputChoices.timeFormat;
    request.keep_going = choices.keepGoing;
    request.skip_existing = choices.skipExisting;
    if (!choices.outputFolder.isEmpty()) request.output_dir = choices.outputFolder.toStdString();
    const vxfr::output_format* row = vxfr::find_format(currentFormat);
    // A format missing from the table gets only the shared fields and none of the format options.
    if (row == nullptr) return request;
    if (row->takes_option(vxfr::format_option::csv_dialect)) request.csv = outputChoices.csv;
    if (row->takes_option(vxfr::format_option::mat_version)) request.mat_version = outputChoices.matVersion;
    if (row->takes_option(vxfr::format_option::parquet_codec)) request.parquet_compression = outputChoices.parquetCodec;
    vxfr::conversion_settings asked;
    // The MAT version chosen for the request, or the settings' default, decides through
    // hdf5_inside whether the format writes HDF5 and so takes a compression level.
    asked.mat_version = request.mat_version.value_or(asked.mat_version);
    if (row->takes_option(vxfr::format_option::hdf5_compression) && row->hdf5_inside != nullptr &&
        row->hdf5_inside(asked))
        request.hdf5_compression = outputChoices.hdf5Compression;
    return request;
}

// batchRequest asks only for what the format takes, so this is a fault of the window's own: the
// batch fails whole and says why, with nothing converted.
void VXConverterWindow::refuseBatch(const QString& reason) {
    selectedColumns.clear();
    selectedRows = {};
    // Each file gets a row settled as not converted with the reason, and files is emptied.
    for (const QString& file : std::exchange(files, {})) results->leave(results->add(file), reason);
    // Returns the status view to idle, so drops and queued files are accepted again.
    statusView->cancel();
    batchLabel->setText(batchSummary());
    showFailure(tr("The batch could not start: %1.").arg(reason), QString());
}

void VXConverterWindow::showProgress(int fileIndex, double fraction) {
    // Returns when files is empty, which also keeps the division below from using zero.
    if (files.isEmpty()) return;  // no share of nothing
    // With 4 files, index 1 and fraction 0.5 this is 1.5 / 4 × 100 = 37.5, shown as 37.
    progressBar->setValue(static_cast<int>((fileIndex + fraction) / double(files.size()) * 100.0));
    // The bar is updated even for an index outside the batch; rows and the label are not.
    if (fileIndex < 0 || fileIndex >= files.size()) return;
    const int row = firstRow + fileIndex;
    // Only a waiting row turns to Converting, so a late progress call never overwrites a settled
    // row.
    if (results->state(row) == VXConverterResultsView::Waiting) results->setConverting(row);
    batchLabel->setText(
        tr("%1 of %2: %3").arg(fileIndex + 1).arg(files.size()).arg(QFileInfo(files[fileIndex]).fileName()));
}

void VXConverterWindow::finishRecording(int fileIndex, const vxfr::batch_result& outcome) {
    if (fileIndex < 0 || fileIndex >= files.size()) return;
    // A cancelled recording is left as not converted rather than shown as failed, and it is not
    // counted as a failure.
    if (outcome.code == vxfr::error::cancelled) {
        results->leave(firstRow + fileIndex, tr("Cancelled."));
        return;
    }
    results->settle(firstRow + fileIndex, outcome);
    noteFailure(outcome);
}

void VXConverterWindow::finishBatch(const vxfr::batch_result& result) {
    setWindowEnabled(true);
    progressBar->hide();
    progressBar->setValue(0);
    cancelButton->hide();

    // Runs before the warning scan and the summary so that each row of the batch has its final
    // state.
    settleRemainingRows(result);
    // files is emptied here, so progress calls arriving later return early.
    const QList<QString> inputs = std::exchange(files, {});
    const std::optional<FileConversionErrorFlags> failure = failureCauses(result, inputs);
    bool warned = false;
    // Scans only this batch's rows, from firstRow on.
    for (int row = firstRow; row < results->rows(); ++row)
        warned = warned || results->state(row) == VXConverterResultsView::Warning;
    // An error or failure leaves the view idle and blue, warnings turn it amber, and otherwise it
    // plays the green success sequence.
    if (result.code != vxfr::error::none || failure)
        statusView->cancel();
    else if (warned)
        statusView->warn();
    else
        statusView->finish();
    batchLabel->setText(batchSummary());
    // The status view is no longer Running here, so close now passes closeEvent.
    if (std::exchange(quitWhenDone, false))
        close();
    else if (choices.keepGoing && !failures.isEmpty())
        showFailures(int(inputs.size()));
    else if (failure)
        showFailure(fileProcessingErrorMessage(*failure), failureDetails(result));
}

// Rows that no recording's own end reached (a batch run without them, or one that stopped) take
// theirs from the batch's result; those after a failure or a cancel were not converted.
void VXConverterWindow::settleRemainingRows(const vxfr::batch_result& result) {
    const bool cancelled = result.code == vxfr::error::cancelled;
    for (int row = firstRow; row < results->rows(); ++row) {
        if (results->settled(row)) continue;
        const std::string path = results->recording(row).toStdString();
        // Matching is by exact path text, comparing the row's stored path with each converted
        // recording's path.
        const auto converted =
            std::find_if(result.converted.cbegin(), result.converted.cend(),
                         [&path](const vxfr::converted_recording& done) { return done.path.str() == path; });
        if (converted != result.converted.cend()) {
            vxfr::batch_result outcome;
            outcome.converted.push_back(*converted);
            results->settle(row, outcome);
        } else if (result.failed_input.str() == path && !cancelled) {
            vxfr::batch_result outcome;
            outcome.code = result.code;
            outcome.failure = result.failure;
            outcome.failed_input = result.failed_input;
            results->settle(row, outcome);
            noteFailure(outcome);
        } else {
            results->leave(row, cancelled ? tr("Cancelled.") : tr("The batch stopped at a failed recording."));
        }
    }
}

// "2 converted, 1 with a warning; outputs beside the recordings"
QString VXConverterWindow::batchSummary() const {
    // Seven slots, one per State value, indexed by the state's int.
    int counts[7] = {};
    for (int row = firstRow; row < results->rows(); ++row) ++counts[results->state(row)];
    QStringList parts;
    const auto part = [&parts](int count, const QString& text) {
        if (count != 0) parts << text.arg(count);
    };
    part(counts[VXConverterResultsView::Converted], tr("%1 converted"));
    part(counts[VXConverterResultsView::Warning], tr("%1 with a warning"));
    part(counts[VXConverterResultsView::Failed], tr("%1 failed"));
    part(counts[VXConverterResultsView::NotConverted], tr("%1 not converted"));
    part(counts[VXConverterResultsView::Skipped], tr("%1 skipped (up to date)"));
    // Waiting and Converting are not reported, so a batch with only those rows reads as nothing
    // converted.
    if (parts.isEmpty()) return tr("Nothing converted.");
    // For example "2 converted, 1 with a warning; outputs beside the recordings".
    if (choices.outputFolder.isEmpty()) return parts.join(QStringLiteral(", ")) + tr("; outputs beside the recordings");
    return parts.join(QStringLiteral(", ")) + tr("; outputs in %1").arg(choices.outputFolder);
}

void VXConverterWindow::noteFailure(const vxfr::batch_result& outcome) {
    // Cancelled outcomes and outcomes without an error are not collected.
    if (outcome.code != vxfr::error::none && outcome.code != vxfr::error::cancelled) failures << outcome;
}

// The one box for a batch that went on past failed recordings: how many failed, the causes of
// them all, and each one's path and error behind Show Details.
void VXConverterWindow::showFailures(int recordings) {
    FileConversionErrorFlags flags;
    QStringList details;
    for (const vxfr::batch_result& failed : failures) {
        const QString path = fromUtf8(failed.failed_input);
        // The causes of every failed recording are combined into one set of flags.
        if (const std::optional<FileConversionErrorFlags> causes = failureCauses(failed, {path})) flags |= *causes;
        details << path + QStringLiteral(": ") + QString::fromStdString(failed.failure);
    }
    // For example "2 of 5 recordings failed." above the list of causes.
    showFailure(QStringLiteral("<p>") + tr("%1 of %2 recordings failed.").arg(failures.size()).arg(recordings) +
                    QStringLiteral("</p>") + fileProcessingErrorMessage(flags),
                details.join(QLatin1Char('\n')));
}

void VXConverterWindow::showFailure(const QString& message, const QString& details) {
    QMessageBox box(this);
    box.setWindowTitle(tr("Conversion failed"));
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    // The message is rich text, and this flag makes the help link in it clickable.
    box.setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    box.setDetailedText(details);
    // exec blocks, and while the box is open activeModalWidget is set, so queued files keep
    // waiting.
    box.exec();
}

QString VXConverterWindow::fileProcessingErrorMessage(FileConversionErrorFlags flags) const {
    QString message =
        QStringLiteral("<p>") +
        tr("An error occurred during file processing. This could be due to one or more of the following:") +
        QStringLiteral("</p><ul>");
    const auto item = [&message](const QString& text) {
        message += QStringLiteral("<li>") + text + QStringLiteral("</li>");
    };

    if (flags.testFlag(FileConversionErrorDriveFull)) item(tr("The drive is full."));
    if (flags.testFlag(FileConversionErrorInvalidOutputFolder)) item(tr("The output folder is not valid."));
    if (flags.testFlag(FileConversionErrorNoPermission)) {
        item(
            fromUtf8(vx::cpprintf(tr("%@ does not have permission to write to the output folder.").toUtf8().constData(),
                                  QGuiApplication::applicationDisplayName())));
        const vx::string link =
            vx::cpprintf("<a style=\"color: #19c6ff;\" href=\"%@\">%@</a>", VXConverterLinks::permissionHelp,
                         tr(VXConverterLinks::permissionHelpText));
        message += QStringLiteral("<p>") +
                   fromUtf8(vx::cpprintf(
                       tr("For details about how to grant access, please see %@.").toUtf8().constData(), link)) +
                   QStringLiteral("</p>");
    }
    if (flags.testFlag(FileConversionErrorInputCorrupted)) item(tr("The input file is corrupted."));
    if (flags.testFlag(FileConversionErrorInputUnreadable)) item(tr("The input file cannot be opened or read."));

    return message + QStringLiteral("</ul>");
}

void VXConverterWindow::setWindowEnabled(bool enabled) {
    // Every TNRadioButton below the window is switched, together with the menu bar.
    const QList<TNRadioButton*> buttons = findChildren<TNRadioButton*>();
    for (TNRadioButton* button : buttons) button->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}

void VXConverterWindow::closeEvent(QCloseEvent* event) {
    // Only Running blocks closing; the Finished success sequence and the idle state let the window
    // close.
    if (statusView->uiState() != VXConverterStatusView::VXConverterUIStateRunning) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The batch must end first: its outputs would be left half written. The window closes once
    // the cancelled batch has ended.
    event->ignore();
    // A second close while the cancelled batch winds down asks nothing again.
    if (quitWhenDone) return;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, tr("Conversion running"), tr("Cancel the conversion and quit?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    quitWhenDone = true;
    // finishBatch sees quitWhenDone and closes the window once the batch has ended.
    cancelFlag->store(true);
}

void VXConverterWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills the whole window with the dark blue behind the central widget.
    painter.fillRect(rect(), VXColorPalette::dark_blue);
}
