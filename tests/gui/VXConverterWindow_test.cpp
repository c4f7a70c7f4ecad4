/*
 * Tests drive VXConverterWindow through its public methods, menu actions, drag events and child
 * widgets, and check what it stores, starts and shows. Most tests build the window with
 * FakeBatches::starter: each batch the window starts becomes a Call that keeps the job's files,
 * format, settings, callbacks and cancellation flag. The test then plays the batch service by
 * calling progress, recordingDone and done itself. The later tests construct the window with its
 * default service and drain the main-thread queue with a timer, so real conversions of the example
 * recordings report back as they would in the application. initTestCase redirects settings into a
 * temporary folder. Before every row, init clears the settings, the recorded calls and the dialogs
 * seen, and makes a fresh work folder; tests pause the dialog watcher where they inspect or answer
 * a dialog themselves.
 */
#include "vx_converter_window/VXConverterWindow.h"

#include "engine/batch/conversion_job.h"
#include "support/core/main_thread_queue.h"
#include "tests/gui/dialog_watcher.h"
#include "tests/gui/job_format.h"
#include "vx_converter_window/TNProgressBar.h"
#include "vx_converter_window/TNRadioButton.h"
#include "vx_converter_window/TNValueField.h"
#include "vx_converter_window/VXConverterAboutDialog.h"
#include "vx_converter_window/VXConverterLinks.h"
#include "vx_converter_window/VXConverterOptionsWindow.h"
#include "vx_converter_window/VXConverterResultsView.h"
#include "vx_converter_window/VXConverterStatusView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

using State = VXConverterStatusView::VXConverterUIState;
using Flags = VXConverterWindow::FileConversionErrorFlags;

namespace {

// Used by every QTRY wait below that can depend on a real conversion finishing.
constexpr int generous = 10000;  // ms, for a real conversion on a busy machine

// Stands in for the batch service: keeps every call, so a test can look at what the window asked
// for and answer with progress and results of its choosing.
struct FakeBatches {
    // One started batch, as the window handed it over.
    struct Call {
        QStringList files;
        // The format that formatOf found in the job, or −1 when it could not tell.
        DEVezoVerurizurFormat format;
        vx::convert::options_t options;
        vxfr::conversion_settings settings;
        vx::function<void(int, double)> progress;
        // The callback for one recording's result, given with that recording's index.
        vx::function<void(int, vxfr::batch_result)> recordingDone;
        vx::function<void(vxfr::batch_result)> done;
        // The same flag object that starter returns to the window. A click on Cancel is therefore
        // visible through flag->load().
        vxfr::cancellation_flag flag;

        // Ends the batch with only a code and outputs; the failure text, the failed input and the
        // other fields stay empty.
        void finish(vxfr::error code, vx::strarray outputs = {}) const {
            done({code, std::move(outputs), {}, {}, {}, {}});
        }
    };
    // One entry per started batch, in the order started. init clears it before each row, so
    // calls[0] is always that row's first batch.
    std::vector<Call> calls;

    // The lambda captures this, so the FakeBatches must outlive every window that uses it; as a
    // member of the test object, it does.
    VXConverterWindow::BatchStarter starter() {
        return [this](vxfr::conversion_job job) {
            // The job's callbacks are moved into the Call, so from here on only the test can
            // report to the window.
            Call call{{},
                      formatOf(job).value_or(DEVezoVerurizurFormat(-1)),
                      job.settings.limits,
                      job.settings,
                      std::move(job.progress),
                      std::move(job.recording_done),
                      std::move(job.done),
                      job.cancelled};
            // The job's vx::string paths are converted one by one, in the job's order.
            for (const vx::string& file : job.files) call.files << QString::fromStdString(file.str());
            calls.push_back(call);
            // Returning the flag lets the window set it while the test reads it through the stored
            // copy.
            return call.flag;
        };
    }
};

// Reads the state of the window's first VXConverterStatusView child.
State stateOf(VXConverterWindow& window) { return window.findChild<VXConverterStatusView*>()->uiState(); }

// The entry with this text, and the title of the menu that holds it.
std::pair<QAction*, QString> entryNamed(VXConverterWindow& window, const QString& text) {
    // Walks each menu-bar entry's menu in order and returns the first action whose text matches,
    // together with that menu's title.
    for (QAction* menu : window.menuBar()->actions())
        for (QAction* action : menu->menu()->actions())
            if (action->text() == text) return {action, menu->text()};
    // An entry that no menu holds gives a null action and an empty title.
    return {nullptr, QString()};
}

QAction* actionNamed(VXConverterWindow& window, const QString& text) { return entryNamed(window, text).first; }

// A folder mode such as 0755 as Qt's permission flags; the user's bits follow the owner's.
QFileDevice::Permissions permissionsOf(int mode) {
    const int owner = (mode >> 6) & 7, group = (mode >> 3) & 7, other = mode & 7;
    return QFileDevice::Permissions::fromInt((owner << 12) | (owner << 8) | (group << 4) | other);
}

QStringList radioLabels(VXConverterWindow& window) {
    QStringList labels;
    QLayout* row = window.findChild<QGroupBox*>()->layout();
    for (int i = 0; i < row->count(); ++i)
        if (auto* button = qobject_cast<TNRadioButton*>(row->itemAt(i)->widget())) labels << button->text();
    return labels;
}

QString checkedLabel(VXConverterWindow& window) {
    QString label;
    for (TNRadioButton* button : window.findChildren<TNRadioButton*>())
        if (button->isChecked()) label += button->text();
    return label;
}

void touch(const QString& path) {
    // Parent folders are made first, so nested paths such as sub/deeper/B.VX can be touched
    // directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed open records a failure and returns from touch only; the calling test carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One byte is written so that the file is not empty.
    file.write("x");
}

QStringList relativeTo(const QString& root, const QStringList& paths) {
    QStringList names;
    // The paths are sorted, so the order in which the window found them does not matter.
    for (const QString& path : paths) names << QDir(root).relativeFilePath(path);
    names.sort();
    return names;
}

QList<QUrl> urlsOf(const QString& root, const QStringList& names) {
    QList<QUrl> urls;
    // Each name is joined to root with "/" and turned into a local file URL, as a drop would carry
    // it.
    for (const QString& name : names) urls << QUrl::fromLocalFile(root + QLatin1Char('/') + name);
    return urls;
}

enum class Stage { idle, running, finished };

// Leaves the window idle, running a batch, or playing the success sequence of one.
void bringTo(Stage stage, VXConverterWindow& window, FakeBatches& batches, const QString& recording) {
    // Idle needs nothing: the window is left as it was built.
    if (stage == Stage::idle) return;
    // A drop of one recording starts one fake batch that stays unanswered, which leaves the window
    // running.
    window.prepareFiles({QUrl::fromLocalFile(recording)});
    // Answering the batch just started with success leaves the window playing its success
    // sequence.
    if (stage == Stage::finished) batches.calls.back().finish(vxfr::error::none);
}

// Receives what QDesktopServices::openUrl is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    // Every URL opened, in order.
    QList<QUrl> opened;

public slots:
    // The slot's name matches the "open" given to QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { opened << url; }
};

// How the circle ended a batch: the tick, amber, or plain (the idle look).
enum class Look { tick, amber, plain };

Look lookOf(VXConverterWindow& window) {
    auto* status = window.findChild<VXConverterStatusView*>();
    // The Finished state counts as the tick before the colour is looked at.
    if (status->uiState() == VXConverterStatusView::VXConverterUIStateFinished) return Look::tick;
    // Amber is matched by exact RGB, the same value the status view test uses.
    if (status->backgroundColor() == QColor(0xf2, 0xa9, 0x3b)) return Look::amber;
    return Look::plain;
}

// The window's batches report through the main-thread queue, which the application's loop drains.
void drainMainThreadQueueOn(QTimer& pump) {
    // Drains every 10 ms; the timer must stay alive for as long as the window waits for a batch to
    // report.
    QObject::connect(&pump, &QTimer::timeout, [] { vx::main_thread_queue::shared().drain(); });
    pump.start(10);
}

// The summary is the text of the label whose object name is "batchLabel".
QString summaryOf(VXConverterWindow& window) { return window.findChild<QLabel*>(QStringLiteral("batchLabel"))->text(); }

// The recordings of each ending below: copies of the examples, cut or replaced.
enum class Recording { whole, cutInAChunk, missing, textNamedVx, emptyFolder };

// Makes the recording in `folder` and returns the path to drop.
QString makeRecording(const QString& folder, Recording kind) {
    const QString path = folder + QStringLiteral("/run.vx");
    QFile sample(QStringLiteral(VX_EXAMPLES_DIR "/logger_v4.vx"));
    // When the example cannot be read, an empty path is returned; callers check that the result is
    // not empty.
    if (!sample.open(QIODevice::ReadOnly)) return QString();
    QByteArray bytes = sample.readAll();
    switch (kind) {
    case Recording::whole: break;
    // Dropping the last 8 bytes ends the file inside a chunk.
    case Recording::cutInAChunk: bytes.chop(8); break;  // as head -c 5640 leaves it
    // Returns the path without writing anything, so the input does not exist.
    case Recording::missing: return path;
    // A short CSV text given a .vx name, which the reader must refuse.
    case Recording::textNamedVx: bytes = "time,value\n0,1.5\n1,2.5\n2,3.5\n"; break;
    // Makes an empty subfolder and returns it; no run.vx is written.
    case Recording::emptyFolder: QDir(folder).mkdir(QStringLiteral("empty")); return folder + QStringLiteral("/empty");
    }
    QFile file(path);
    // A short write also counts as failure and gives an empty path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return QString();
    return path;
}

}  // namespace

// Lets Stage, and the two declarations after it, serve as QTest column types and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(Stage)
Q_DECLARE_METATYPE(Look)
Q_DECLARE_METATYPE(Recording)

class VXConverterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowLayout();
    void menuEntries_data();
    void menuEntries();
    void helpEntriesOpenTheirAddresses_data();
    void helpEntriesOpenTheirAddresses();
    void preferencesOpenOnceAndAcceptSaves();
    void aboutOpensWindowModal();

    void intake_data();
    void intake();
    void cancelledDialogsStartNothing_data();
    void cancelledDialogsStartNothing();
    void dragAndDrop_data();
    void dragAndDrop();
    void handedPaths_data();
    void handedPaths();
    void handedPathsWaitForAnOpenDialog();

    void runningBatchLocksControls();
    void progress_data();
    void progress();
    void done_data();
    void done();
    void failureMessage_data();
    void failureMessage();
    void close_data();
    void close();
    void closingDuringABatchCancelsAndQuits_data();
    void closingDuringABatchCancelsAndQuits();
    void fileDialogsRememberTheLastFolder_data();
    void fileDialogsRememberTheLastFolder();

    void storedFormat_data();
    void storedFormat();
    void chosenFormatPersists();
    void storedOptions_data();
    void storedOptions();
    void savedOptionsReadBack_data();
    void savedOptionsReadBack();
    void formatOptionsGoWhereTheFormatTakesThem_data();
    void formatOptionsGoWhereTheFormatTakesThem();
    void preferencesReachTheBatch();

    void realBatchConvertsTheRecordings();
    void realBatchNamesTheRecordingThatFailed();
    void realBatchRefusesASecondRecordingWithTheSameOutput();
    void endings_data();
    void endings();
    void goingOnConvertsTheGoodRecordingsAfterABadOne();
    void skippingLeavesOutRecordingsWithUpToDateOutputs();
    void outputFolderMirrorsTheDroppedTree();
    void cancelledBatchLeavesTheRestNotConverted();
    void resultsFollowTheBatchAndOpenTheOutputsFolder();

private:
    // Every window built here reports its batches to the shared FakeBatches.
    std::unique_ptr<VXConverterWindow> makeWindow() { return std::make_unique<VXConverterWindow>(batches.starter()); }

    QTemporaryDir settingsFolder;
    // Replaced before each row, so files from one row never reach the next.
    std::unique_ptr<QTemporaryDir> work;
    FakeBatches batches;
    // Created once, in initTestCase, after the application exists.
    std::unique_ptr<DialogWatcher> dialogs;
};

void VXConverterWindowTest::initTestCase() {
    QVERIFY(settingsFolder.isValid());
    // All settings, those the window reads and those it writes, land in the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Varden Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("VX File Converter"));
    // Watches the dialogs the window opens, for every test of the case.
    dialogs = std::make_unique<DialogWatcher>();
}

void VXConverterWindowTest::init() {
    // Resumed first, so a pause left by the previous test does not carry over.
    dialogs->resume();
    QSettings().clear();
    batches.calls.clear();
    dialogs->clear();
    // A fresh temporary folder per row. The old one is removed when the unique_ptr replaces it.
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
}

void VXConverterWindowTest::windowLayout() {
    auto window = makeWindow();
    window->show();

    QCOMPARE(window->windowTitle(), QStringLiteral("Varden Instruments File Converter"));
    // The icon set must offer a 256 × 256 size.
    QVERIFY(window->windowIcon().availableSizes().contains(QSize(256, 256)));
    // Fixed, and as wide as the content; the height is the layout's, menu bar included.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // The fixed width is 360 pixels.
    QCOMPARE(window->width(), 360);
    QVERIFY(window->acceptDrops());
    // The central widget is the one named "container".
    QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("container"));
    QStringList labels;
    for (QLabel* label : window->findChildren<QLabel*>()) labels << label->text();
    QVERIFY(labels.contains(QStringLiteral("Drag files or folders here")));
    // The five built-in formats, in table order, with CSV checked when nothing is stored.
    QCOMPARE(radioLabels(*window), (QStringList{".csv", ".hdf5", ".mat", ".npy", ".parquet"}));
    QCOMPARE(checkedLabel(*window), QStringLiteral(".csv"));
    // At rest, the progress bar and the window's first push button are both hidden.
    QVERIFY(!window->findChild<TNProgressBar*>()->isVisible());
    QVERIFY(!window->findChild<QPushButton*>()->isVisible());
    // The pixel two pixels in from the bottom-left corner shows the window's background colour.
    QCOMPARE(window->grab().toImage().pixelColor(2, window->height() - 2), QColor(0x46, 0x50, 0x62));
}

// clang-format off
void VXConverterWindowTest::menuEntries_data() {
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<int>("role");

    // TextHeuristicRole is the role a QAction has by default. Only Preferences declares
    // PreferencesRole, the role Qt uses to place such an entry in the application menu on macOS.
    const int plain = QAction::TextHeuristicRole;
    QTest::newRow("open file") << "File" << "Open file..." << QKeySequence(Qt::CTRL | Qt::Key_O) << plain;
    QTest::newRow("open folder") << "File"
                                 << "Open folder..." << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O) << plain;
    QTest::newRow("preferences") << "File" << "Preferences" << QKeySequence() << int(QAction::PreferencesRole);
    QTest::newRow("exit") << "File" << "Exit" << QKeySequence(Qt::CTRL | Qt::Key_Q) << plain;
    QTest::newRow("website") << "Help" << "Varden Instruments website..." << QKeySequence() << plain;
    QTest::newRow("issue") << "Help" << "Report an issue..." << QKeySequence() << plain;
    QTest::newRow("privacy") << "Help" << "Privacy policy..." << QKeySequence() << plain;
    QTest::newRow("about") << "Help" << "About..." << QKeySequence() << plain;
}
// clang-format on

void VXConverterWindowTest::menuEntries() {
    QFETCH(QString, menu);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(int, role);

    auto window = makeWindow();
    const auto [action, title] = entryNamed(*window, text);
    // A missing entry fails here, before the title is compared.
    QVERIFY(action);
    QCOMPARE(title, menu);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(int(action->menuRole()), role);
}

void VXConverterWindowTest::helpEntriesOpenTheirAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("address");

    // The expected addresses are the VXConverterLinks constants themselves, so the test checks the
    // wiring and not the text of the URLs.
    QTest::newRow("website") << "Varden Instruments website..." << QUrl(QString::fromLatin1(VXConverterLinks::website));
    QTest::newRow("issue") << "Report an issue..." << QUrl(QString::fromLatin1(VXConverterLinks::issueReport));
    QTest::newRow("privacy") << "Privacy policy..." << QUrl(QString::fromLatin1(VXConverterLinks::privacyPolicy));
}

void VXConverterWindowTest::helpEntriesOpenTheirAddresses() {
    QFETCH(QString, text);
    QFETCH(QUrl, address);

    UrlCatcher catcher;
    // Routes https openings to the catcher's open slot instead of a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    auto window = makeWindow();
    actionNamed(*window, text)->trigger();
    // Removed before the comparisons, so no later test has its https openings routed here.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    // One trigger opens exactly one address.
    QCOMPARE(catcher.opened, QList<QUrl>{address});
    // The constant itself must parse as a valid https URL.
    QVERIFY(address.isValid());
    QCOMPARE(address.scheme(), QStringLiteral("https"));
}

void VXConverterWindowTest::preferencesOpenOnceAndAcceptSaves() {
    dialogs->pause();
    auto window = makeWindow();
    window->show();
    QAction* preferences = actionNamed(*window, QStringLiteral("Preferences"));
    preferences->trigger();
    // The second trigger must not open a second dialog while the first is up.
    preferences->trigger();

    const QList<VXConverterOptionsWindow*> open = window->findChildren<VXConverterOptionsWindow*>();
    QCOMPARE(open.size(), qsizetype(1));
    QVERIFY(open[0]->isVisible());
    // Window-modal: the dialog blocks its parent window, not the whole application.
    QCOMPARE(open[0]->windowModality(), Qt::WindowModal);

    // Typing into the rows field limits the rows; Accept hands the options to the window.
    const QList<TNValueField*> fields = open[0]->findChildren<TNValueField*>();
    // The rows limit is the second of the dialog's three value fields.
    QCOMPARE(fields.size(), qsizetype(3));
    // Selecting all first makes the typed text replace the field's value.
    fields[1]->selectAll();
    QTest::keyClicks(fields[1], QStringLiteral("250"));
    for (QPushButton* button : open[0]->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Accept")) button->click();

    // Polls while events run until the dialog has left the window's children.
    QTRY_VERIFY(window->findChildren<VXConverterOptionsWindow*>().isEmpty());
    QCOMPARE(QSettings().value(QStringLiteral("Converter Options/row_count_limit")).toInt(), 250);
    // The field left untouched is saved at its loaded default of 1000.
    QCOMPARE(QSettings().value(QStringLiteral("Converter Options/max_output_files")).toInt(), 1000);
    // A start with no files still carries the saved limits in its options.
    window->start();
    QCOMPARE(quint64(batches.calls[0].options.row_count_limit), quint64(250));
    QCOMPARE(quint64(batches.calls[0].options.max_output_files), quint64(1000));

    preferences->trigger();  // a closed dialog does not block the next one
    QCOMPARE(window->findChildren<VXConverterOptionsWindow*>().size(), qsizetype(1));
}

void VXConverterWindowTest::aboutOpensWindowModal() {
    dialogs->pause();
    auto window = makeWindow();
    window->show();
    actionNamed(*window, QStringLiteral("About..."))->trigger();

    const QList<VXConverterAboutDialog*> open = window->findChildren<VXConverterAboutDialog*>();
    QCOMPARE(open.size(), qsizetype(1));
    QVERIFY(open[0]->isVisible());
    QCOMPARE(open[0]->windowModality(), Qt::WindowModal);
}

// The same folder for every row:
//   a.vx  notes.txt  empty/  sub/d.vx  sub/deeper/B.VX  .hidden.vx  .hiddendir/c.vx  link -> sub
void VXConverterWindowTest::intake_data() {
    QTest::addColumn<QStringList>("dropped");
    // The path column itself is marked; nothing more is needed here.
    QTest::addColumn<QStringList>("batch");  // the files of the one batch started; empty: none
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("one recording") << QStringList{"a.vx"} << QStringList{"a.vx"} << QStringList{};
    QTest::newRow("upper-case extension")
        << QStringList{"sub/deeper/B.VX"} << QStringList{"sub/deeper/B.VX"} << QStringList{};
    // Dropping the root walks every subfolder but skips hidden entries and the link. The empty
    // folder adds nothing and gives no warning.
    QTest::newRow("folder walked, hidden and links skipped")
        << QStringList{"."} << QStringList{"a.vx", "sub/d.vx", "sub/deeper/B.VX"} << QStringList{};
    QTest::newRow("unsupported suffix among recordings")
        << QStringList{"a.vx", "notes.txt", "sub/d.vx"} << QStringList{"a.vx", "sub/d.vx"}
        << QStringList{"Unsupported input file type: txt"};
    // A file dropped twice warns twice: dropped paths are not deduplicated.
    QTest::newRow("two unsupported files warn twice")
        << QStringList{"notes.txt", "a.vx", "notes.txt"} << QStringList{"a.vx"}
        << QStringList{"Unsupported input file type: txt", "Unsupported input file type: txt"};
    // With no recording left, no batch starts; the warning still shows.
    QTest::newRow("only unsupported") << QStringList{"notes.txt"} << QStringList{}
                                      << QStringList{"Unsupported input file type: txt"};
    QTest::newRow("folder without recordings") << QStringList{"empty"} << QStringList{} << QStringList{};
    QTest::newRow("file and folder together")
        << QStringList{"a.vx", "sub"} << QStringList{"a.vx", "sub/d.vx", "sub/deeper/B.VX"} << QStringList{};
}

void VXConverterWindowTest::intake() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, batch);
    QFETCH(QStringList, warnings);

    const QString root = work->path();
    // The tree is the same for every row, as listed above intake_data.
    for (const char* name : {"a.vx", "notes.txt", "sub/d.vx", "sub/deeper/B.VX", ".hidden.vx", ".hiddendir/c.vx"})
        touch(root + QLatin1Char('/') + QLatin1String(name));
    QVERIFY(QDir(root).mkdir(QStringLiteral("empty")));
    // A symbolic link to sub. If it were followed, sub's recordings would appear twice in the
    // batch.
    QVERIFY(QFile::link(root + QStringLiteral("/sub"), root + QStringLiteral("/link")));

    auto window = makeWindow();
    window->prepareFiles(urlsOf(root, dropped));

    QStringList shown;
    // Every dialog seen must be the warning box about an unsupported file; its texts are kept in
    // the order shown.
    for (const SeenDialog& dialog : dialogs->seen()) {
        QCOMPARE(dialog.className, QStringLiteral("QMessageBox"));
        QCOMPARE(dialog.title, QStringLiteral("Unsupported input file type"));
        QCOMPARE(dialog.icon, QMessageBox::Warning);
        shown << dialog.text;
    }
    QCOMPARE(shown, warnings);

    if (batch.isEmpty()) {
        // When nothing is convertible, no batch is started and the window stays idle.
        QCOMPARE(batches.calls.size(), std::size_t(0));
        QCOMPARE(stateOf(*window), VXConverterStatusView::VXConverterUIStateIdle);
        return;
    }
    QCOMPARE(batches.calls.size(), std::size_t(1));
    // The expected list is sorted to match relativeTo's sorted output.
    batch.sort();
    QCOMPARE(relativeTo(root, batches.calls[0].files), batch);
    QCOMPARE(stateOf(*window), VXConverterStatusView::VXConverterUIStateRunning);
}

void VXConverterWindowTest::cancelledDialogsStartNothing_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("open file") << "Open file...";
    QTest::newRow("open folder") << "Open folder...";
}

// A cancelled dialog also drops inputs that were waiting: the next batch starts empty.
void VXConverterWindowTest::cancelledDialogsStartNothing() {
    QFETCH(QString, entry);

    const QString pending = work->filePath(QStringLiteral("waiting.vx"));
    touch(pending);
    auto window = makeWindow();
    // Queues an input without starting a batch.
    window->addFile(QFileInfo(pending));

    // The watcher closes the file dialog without a choice, so nothing is selected.
    actionNamed(*window, entry)->trigger();
    QCOMPARE(dialogs->seen().size(), qsizetype(1));
    QCOMPARE(dialogs->seen()[0].className, QStringLiteral("QFileDialog"));
    // Both entries share the title "Convert files".
    QCOMPARE(dialogs->seen()[0].title, QStringLiteral("Convert files"));
    QCOMPARE(batches.calls.size(), std::size_t(0));

    // The cancelled dialog also dropped the waiting input: start hands over an empty list.
    window->start();
    QCOMPARE(batches.calls.size(), std::size_t(1));
    QCOMPARE(batches.calls[0].files, QStringList{});
}

void VXConverterWindowTest::dragAndDrop_data() {
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("dropAction");  // checked when the event is accepted
    QTest::addColumn<int>("newBatches");

    const int enter = QEvent::DragEnter, move = QEvent::DragMove, leave = QEvent::DragLeave, drop = QEvent::Drop;
    const int copy = Qt::CopyAction, moved = Qt::MoveAction;
    // While idle, entering is answered with copy, the proposed action.
    QTest::newRow("idle enter") << Stage::idle << enter << true << copy << 0;
    // Moving is answered with MoveAction although copy was proposed, so that answer can only come
    // from the window.
    QTest::newRow("idle move") << Stage::idle << move << true << moved << 0;
    QTest::newRow("idle leave") << Stage::idle << leave << true << 0 << 0;
    // While idle, a drop is accepted as copy and starts exactly one batch.
    QTest::newRow("idle drop") << Stage::idle << drop << true << copy << 1;
    // While a batch runs or its success sequence plays, every event is refused, leave included,
    // and nothing starts.
    QTest::newRow("running enter") << Stage::running << enter << false << 0 << 0;
    QTest::newRow("running move") << Stage::running << move << false << 0 << 0;
    QTest::newRow("running leave") << Stage::running << leave << false << 0 << 0;
    QTest::newRow("running drop") << Stage::running << drop << false << 0 << 0;
    QTest::newRow("finished enter") << Stage::finished << enter << false << 0 << 0;
    QTest::newRow("finished move") << Stage::finished << move << false << 0 << 0;
    QTest::newRow("finished leave") << Stage::finished << leave << false << 0 << 0;
    QTest::newRow("finished drop") << Stage::finished << drop << false << 0 << 0;
}

void VXConverterWindowTest::dragAndDrop() {
    QFETCH(Stage, stage);
    QFETCH(int, type);
    QFETCH(bool, accepted);
    QFETCH(int, dropAction);
    QFETCH(int, newBatches);

    const QString recording = work->filePath(QStringLiteral("run.vx"));
    touch(recording);
    auto window = makeWindow();
    window->show();
    bringTo(stage, *window, batches, recording);
    // Counted after bringTo, so the batch that bringTo started is not counted as new.
    const std::size_t before = batches.calls.size();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(recording)});
    std::unique_ptr<QEvent> event;
    // A point inside the window's area.
    const QPoint inside(180, 200);
    // Copy is proposed (Ctrl held) and move allowed, so a move can only come from the window.
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    switch (type) {
    case QEvent::DragEnter:
        event = std::make_unique<QDragEnterEvent>(inside, allowed, &data, Qt::LeftButton, ctrl);
        break;
    case QEvent::DragMove:
        event = std::make_unique<QDragMoveEvent>(inside, allowed, &data, Qt::LeftButton, ctrl);
        break;
    case QEvent::DragLeave: event = std::make_unique<QDragLeaveEvent>(); break;
    // Every type other than enter, move and leave is built as a drop.
    default: event = std::make_unique<QDropEvent>(inside, allowed, &data, Qt::LeftButton, ctrl);
    }
    // Holding Ctrl with copy allowed makes Qt propose CopyAction. Only a leave event has no
    // proposed action.
    if (type != QEvent::DragLeave) QCOMPARE(static_cast<QDropEvent*>(event.get())->proposedAction(), Qt::CopyAction);
    event->setAccepted(!accepted);  // so only the window's answer can make the row pass
    // Straight to the window's own event handling: QApplication would deliver a move or a drop
    // only to a widget that accepted the enter, and this table asks what each handler answers.
    static_cast<QObject*>(window.get())->event(event.get());

    QCOMPARE(event->isAccepted(), accepted);
    // The drop action is only checked on an accepted enter, move or drop.
    if (accepted && type != QEvent::DragLeave)
        QCOMPARE(int(static_cast<QDropEvent*>(event.get())->dropAction()), dropAction);
    QCOMPARE(batches.calls.size() - before, std::size_t(newBatches));
    // A new batch holds exactly the dropped recording.
    if (newBatches) QCOMPARE(batches.calls.back().files, QStringList{recording});
}

// Paths a second start hands over convert as a drop of them would, as soon as the window could
// take a drop: at once when idle, after the running batch and its success sequence otherwise.
void VXConverterWindowTest::handedPaths_data() {
    QTest::addColumn<Stage>("stage");
    // The code column is marked as shown.
    QTest::addColumn<int>("code");  // how the batch running at the hand-over ends

    QTest::newRow("idle") << Stage::idle << 0;
    QTest::newRow("running, ends well") << Stage::running << 0;
    // A failure shows its "Conversion failed" box before the handed paths are taken.
    QTest::newRow("running, fails") << Stage::running << int(vxfr::error::io_failure);
    QTest::newRow("running, cancelled") << Stage::running << int(vxfr::error::cancelled);
    QTest::newRow("success sequence playing") << Stage::finished << 0;
}

void VXConverterWindowTest::handedPaths() {
    QFETCH(Stage, stage);
    QFETCH(int, code);

    const QString first = work->filePath(QStringLiteral("first.vx"));
    const QString handed = work->filePath(QStringLiteral("handed.vx"));
    const QString folder = work->filePath(QStringLiteral("folder"));
    touch(first);
    touch(handed);
    touch(folder + QStringLiteral("/inside.vx"));
    auto window = makeWindow();
    window->show();
    bringTo(stage, *window, batches, first);
    const std::size_t before = batches.calls.size();

    // Handed over: a recording, a notes.txt that was never created, and a folder holding one
    // recording.
    window->queueFiles({handed, work->filePath(QStringLiteral("notes.txt")), folder});
    if (stage == Stage::running) {
        // 300 ms with no new call shows that handed paths wait while a batch runs.
        QTest::qWait(300);
        QCOMPARE(batches.calls.size(), before);
        // Ends the running batch with the row's code, which lets the handed paths in.
        batches.calls.back().finish(vxfr::error(code));
    }
    // Where a success sequence plays, the new batch only starts when it ends, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(batches.calls.size(), before + 1, generous);
    // The handed file comes first, then the folder's recording; notes.txt is left out.
    QCOMPARE(batches.calls.back().files, (QStringList{handed, folder + QStringLiteral("/inside.vx")}));
    QCOMPARE(stateOf(*window), VXConverterStatusView::VXConverterUIStateRunning);
    QStringList said;
    for (const SeenDialog& dialog : dialogs->seen()) said << dialog.title;
    const QString unsupported = QStringLiteral("Unsupported input file type");
    // The titles of the dialogs are expected in order: for an I/O failure, the failure box comes
    // first, then the warning about notes.txt.
    const QStringList expected = code == int(vxfr::error::io_failure)
                                     ? QStringList{QStringLiteral("Conversion failed"), unsupported}
                                     : QStringList{unsupported};
    QCOMPARE(said, expected);

    // Another 300 ms with no further call shows that the paths were taken only once.
    QTest::qWait(300);
    QCOMPARE(batches.calls.size(), before + 1);  // once only
}

// A drop cannot land while a dialog is up, and neither do handed paths.
void VXConverterWindowTest::handedPathsWaitForAnOpenDialog() {
    const QString handed = work->filePath(QStringLiteral("handed.vx"));
    touch(handed);
    auto window = makeWindow();
    window->show();
    // Paused so the options dialog stays open.
    dialogs->pause();
    // Opens the preferences dialog directly, as the menu entry would.
    window->createOptionsWindow();
    auto* options = window->findChild<VXConverterOptionsWindow*>();
    QVERIFY(options);

    window->queueFiles({handed});
    QTest::qWait(300);
    QCOMPARE(batches.calls.size(), std::size_t(0));
    // Closing the dialog lets the queued paths start their batch.
    options->close();
    QTRY_COMPARE_WITH_TIMEOUT(batches.calls.size(), std::size_t(1), generous);
    QCOMPARE(batches.calls[0].files, QStringList{handed});
}

void VXConverterWindowTest::runningBatchLocksControls() {
    const QString recording = work->filePath(QStringLiteral("run.vx"));
    touch(recording);
    auto window = makeWindow();
    window->show();
    auto* bar = window->findChild<TNProgressBar*>();
    auto* cancel = window->findChild<QPushButton*>();
    // Gathers the enabled state of the menu bar and of each radio button, in that order.
    const auto enabledStates = [&] {
        QList<bool> states{window->menuBar()->isEnabled()};
        for (TNRadioButton* button : window->findChildren<TNRadioButton*>()) states << button->isEnabled();
        return states;
    };

    window->prepareFiles({QUrl::fromLocalFile(recording)});
    // Six entries: the menu bar and the five format buttons, all disabled while the batch runs.
    QCOMPARE(enabledStates(), QList<bool>(6, false));
    QVERIFY(bar->isVisible());
    QVERIFY(cancel->isVisible());

    QVERIFY(!batches.calls[0].flag->load());
    // Clicking Cancel sets the batch's flag.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(batches.calls[0].flag->load());

    // The controls unlock only when the batch reports its end, not when Cancel is clicked.
    batches.calls[0].finish(vxfr::error::cancelled);
    QCOMPARE(enabledStates(), QList<bool>(6, true));
    QVERIFY(!bar->isVisible());
    QVERIFY(!cancel->isVisible());
    QCOMPARE(stateOf(*window), VXConverterStatusView::VXConverterUIStateIdle);

    // Each batch gets a flag of its own: cancelling the last one does not touch the next.
    window->prepareFiles({QUrl::fromLocalFile(recording)});
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The new batch's own flag is set by the second click.
    QVERIFY(batches.calls[1].flag->load());
    // Cancelling starts nothing new: there are still two calls.
    QCOMPARE(batches.calls.size(), std::size_t(2));
}

void VXConverterWindowTest::progress_data() {
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("fileIndex");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("value");

    // The rows fit value = truncated (fileIndex + fraction) / inputs × 100. Here (1 + 0.5) / 4 ×
    // 100 = 37.5, which gives 37.
    QTest::newRow("4 inputs, half of the second") << 4 << 1 << 0.5 << 37;
    QTest::newRow("first input starting") << 3 << 0 << 0.0 << 0;
    // 0.02 / 3 × 100 ≈ 0.67 gives 0 and not 1, so the value is truncated, not rounded.
    QTest::newRow("truncated, not rounded") << 3 << 0 << 0.02 << 0;
    QTest::newRow("last input done") << 3 << 2 << 1.0 << 100;
    // 0.256 × 100 = 25.6 gives 25.
    QTest::newRow("one input") << 1 << 0 << 0.256 << 25;
}

void VXConverterWindowTest::progress() {
    QFETCH(int, inputs);
    QFETCH(int, fileIndex);
    QFETCH(double, fraction);
    QFETCH(int, value);

    QList<QUrl> urls;
    // Each input is its own file r0.vx, r1.vx and so on, so the batch holds inputs files.
    for (int i = 0; i < inputs; ++i) {
        const QString path = work->filePath(QStringLiteral("r%1.vx").arg(i));
        touch(path);
        urls << QUrl::fromLocalFile(path);
    }
    auto window = makeWindow();
    window->prepareFiles(urls);
    // Calls the stored progress callback directly, just as the batch service would.
    batches.calls[0].progress(fileIndex, fraction);
    QCOMPARE(window->findChild<TNProgressBar*>()->value(), value);

    batches.calls[0].finish(vxfr::error::none);
    // The end of the batch resets the bar to 0.
    QCOMPARE(window->findChild<TNProgressBar*>()->value(), 0);
}

constexpr int folderGone = -1;  // a folder mode in done_data: the folder is removed instead

// clang-format off
void VXConverterWindowTest::done_data() {
    QTest::addColumn<QList<int>>("folderModes");  // one input in each folder; no folders: empty batch
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("failure");  // the result's failure text
    QTest::addColumn<int>("failedInput");  // index of the input that failed; -1: none
    QTest::addColumn<QStringList>("written");  // outputs reported and present on disk
    QTest::addColumn<QStringList>("missing");  // outputs reported but absent
    QTest::addColumn<int>("flags");            // -1: no message
    QTest::addColumn<QString>("details");      // the message's details
    QTest::addColumn<int>("state");

    const int idle = VXConverterStatusView::VXConverterUIStateIdle;
    const int finished = VXConverterStatusView::VXConverterUIStateFinished;
    const int permission = VXConverterWindow::FileConversionErrorNoPermission;
    const int folder = VXConverterWindow::FileConversionErrorInvalidOutputFolder;
    const int drive = VXConverterWindow::FileConversionErrorDriveFull;
    const int corrupted = VXConverterWindow::FileConversionErrorInputCorrupted;
    const int unreadable = VXConverterWindow::FileConversionErrorInputUnreadable;
    // One input in one folder that its owner and group can write to.
    const QList<int> writable{0775};
    // The failure text of a write failure, shared by the rows below.
    const QString noOutput = QStringLiteral("3: Failed to create output file (28: No space left on device)");

    // A success whose outputs exist on disk plays the tick, with no box.
    QTest::newRow("success") << writable << 0 << "" << -1 << QStringList{"out.csv"} << QStringList{} << -1 << ""
                             << finished;
    QTest::newRow("success without outputs")
        << writable << 0 << "" << -1 << QStringList{} << QStringList{} << -1 << "" << finished;
    // A reported output that is absent turns a success into a box about the drive and the folder,
    // and leaves the window idle.
    QTest::newRow("success, an output missing") << writable << 0 << "" << -1 << QStringList{"out.csv"}
                                                << QStringList{"gone.csv"} << (folder | drive) << "" << idle;
    // A corrupt input names itself in the details, as "f0.vx: " followed by the failure text.
    QTest::newRow("corrupted input") << writable << 7 << "7: Bad record specification" << 0 << QStringList{}
                                     << QStringList{} << corrupted << "f0.vx: 7: Bad record specification" << idle;
    QTest::newRow("truncated input, the second of two")
        << QList<int>{0775, 0775} << 2 << "2: Unexpected end of file while reading" << 1 << QStringList{}
        << QStringList{} << corrupted << "f1.vx: 2: Unexpected end of file while reading" << idle;
    // A cancelled batch shows no box.
    QTest::newRow("cancelled") << writable << 12 << "12: Cancelled" << 0 << QStringList{} << QStringList{} << -1
                               << "" << idle;
    // When the failing input's folder is writable, the box lists all three write causes. 0775 and
    // 0777 both count as writable.
    QTest::newRow("write failure, writable folders") << QList<int>{0775, 0777} << 3 << noOutput << 1 << QStringList{}
                                                     << QStringList{} << (drive | folder | permission)
                                                     << "f1.vx: " + noOutput << idle;
    // The usual folder of the user's own: it is the owner who writes, not the group.
    QTest::newRow("write failure, folder 0755 of this user")
        << QList<int>{0755} << 3 << noOutput << 0 << QStringList{} << QStringList{} << (drive | folder | permission)
        << "f0.vx: " + noOutput << idle;
    // When the failing input's folder is gone or read-only, only the permission cause is listed.
    QTest::newRow("write failure, second folder gone")
        << QList<int>{0775, folderGone} << 3 << noOutput << 1 << QStringList{} << QStringList{} << permission
        << "f1.vx: " + noOutput << idle;
    QTest::newRow("write failure, second folder read-only")
        << QList<int>{0775, 0555} << 3 << noOutput << 1 << QStringList{} << QStringList{} << permission
        << "f1.vx: " + noOutput << idle;
    // A failure to open the input is reported as unreadable.
    QTest::newRow("open failure") << QList<int>{0755} << 1
                                  << "1: Failed to open input file (2: No such file or directory)" << 0
                                  << QStringList{} << QStringList{} << unreadable
                                  << "f0.vx: 1: Failed to open input file (2: No such file or directory)" << idle;
    // With no failed input, the details are the failure text alone, without a name, and all three
    // write causes are listed.
    QTest::newRow("failure of an empty batch") << QList<int>{} << 1 << "1: Unknown output format" << -1
                                               << QStringList{} << QStringList{} << (drive | folder | permission)
                                               << "1: Unknown output format" << idle;
}
// clang-format on

void VXConverterWindowTest::done() {
    QFETCH(QList<int>, folderModes);
    QFETCH(int, code);
    QFETCH(QString, failure);
    QFETCH(int, failedInput);
    QFETCH(QStringList, written);
    QFETCH(QStringList, missing);
    QFETCH(int, flags);
    QFETCH(QString, details);
    QFETCH(int, state);

    // root writes into a read-only folder regardless of its mode, so those rows cannot show a
    // refusal when run as root.
    if (::geteuid() == 0 && folderModes.contains(0555)) QSKIP("root writes into a read-only folder all the same");

    QList<QUrl> inputs;
    for (int i = 0; i < folderModes.size(); ++i) {
        // Input i lies at f<i>/f<i>.vx, so each input has a folder of its own whose mode the row
        // sets.
        const QString input = work->filePath(QStringLiteral("f%1/f%1.vx").arg(i));
        touch(input);
        inputs << QUrl::fromLocalFile(input);
    }
    // The result carries the row's code and failure text; the other fields are filled in below.
    vxfr::batch_result result{vxfr::error(code), {}, failure.toStdString(), {}, {}, {}};
    // The failed input is named by its full local path.
    if (failedInput >= 0) result.failed_input = inputs[failedInput].toLocalFile().toStdString();
    for (const QString& name : written) {
        touch(work->filePath(name));
        // Written outputs are created on disk before they are reported.
        result.outputs.emplace_back(work->filePath(name).toStdString());
    }
    // Missing outputs are reported but never created.
    for (const QString& name : missing) result.outputs.emplace_back(work->filePath(name).toStdString());

    auto window = makeWindow();
    window->show();
    // An empty batch is started directly; otherwise the inputs go in as a drop.
    if (inputs.isEmpty())
        window->start();
    else
        window->prepareFiles(inputs);
    QCOMPARE(batches.calls.size(), std::size_t(1));

    // Permissions are set only now: a folder that its owner cannot write into cannot take fixtures.
    for (int i = 0; i < folderModes.size(); ++i) {
        const QString folder = work->filePath(QStringLiteral("f%1").arg(i));
        if (folderModes[i] == folderGone)
            QVERIFY(QDir(folder).removeRecursively());
        else
            QVERIFY(QFile::setPermissions(folder, permissionsOf(folderModes[i])));
    }
    // Delivers the result while the folders have the row's modes, so the window judges them as
    // they are now.
    batches.calls[0].done(result);
    // Restores owner access, so the temporary folder can be removed afterwards.
    for (int i = 0; i < folderModes.size(); ++i)
        QFile::setPermissions(work->filePath(QStringLiteral("f%1").arg(i)), permissionsOf(0700));

    if (flags < 0) {
        QCOMPARE(dialogs->seen().size(), qsizetype(0));
    } else {
        QCOMPARE(dialogs->seen().size(), qsizetype(1));
        const SeenDialog& box = dialogs->seen()[0];
        QCOMPARE(box.title, QStringLiteral("Conversion failed"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.textInteraction, Qt::TextInteractionFlags(Qt::LinksAccessibleByMouse));
        // The box's text is the window's own message for the flags; failureMessage checks that
        // text on its own.
        QCOMPARE(box.text, window->fileProcessingErrorMessage(Flags::fromInt(flags)));
        QCOMPARE(box.detailedText, details);
    }
    QCOMPARE(int(stateOf(*window)), state);
    QVERIFY(window->menuBar()->isEnabled());

    // The inputs of a finished batch are gone: a new start has none.
    window->start();
    QCOMPARE(batches.calls.back().files, QStringList{});
}

void VXConverterWindowTest::failureMessage_data() {
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("html");

    // Every message begins with this paragraph and opens the list.
    const QString head = QStringLiteral(
        "<p>An error occurred during file processing. This could be due to one or more of the following:</p><ul>");
    // The permission item carries a help link from VXConverterLinks, in the window's link colour.
    const QString permission =
        QStringLiteral(
            "<li>VX File Converter does not have permission to write to the output folder.</li>"
            "<p>For details about how to grant access, please see "
            "<a style=\"color: #19c6ff;\" href=\"%1\">Set file and folder permissions on Linux</a>.</p>")
            .arg(QString::fromLatin1(VXConverterLinks::permissionHelp));

    QTest::newRow("corrupted input") << int(VXConverterWindow::FileConversionErrorInputCorrupted)
                                     << head + "<li>The input file is corrupted.</li></ul>";
    QTest::newRow("missing output") << int(VXConverterWindow::FileConversionErrorInvalidOutputFolder |
                                           VXConverterWindow::FileConversionErrorDriveFull)
                                    << head +
                                           "<li>The drive is full.</li><li>The output folder is not valid.</li></ul>";
    QTest::newRow("permission") << int(VXConverterWindow::FileConversionErrorNoPermission)
                                << head + permission + "</ul>";
    QTest::newRow("unreadable input") << int(VXConverterWindow::FileConversionErrorInputUnreadable)
                                      << head + "<li>The input file cannot be opened or read.</li></ul>";
    // 31 sets the five low bits. The items still follow a fixed order (drive, folder, permission,
    // corrupted, unreadable), whatever bits the flags use.
    QTest::newRow("all, in item order, not flag order")
        << 31
        << head + "<li>The drive is full.</li><li>The output folder is not valid.</li>" + permission +
               "<li>The input file is corrupted.</li><li>The input file cannot be opened or read.</li></ul>";
    // With no flags set, the list is empty but is still opened and closed.
    QTest::newRow("none") << 0 << head + "</ul>";
}

void VXConverterWindowTest::failureMessage() {
    QFETCH(int, flags);
    QFETCH(QString, html);

    auto window = makeWindow();
    QCOMPARE(window->fileProcessingErrorMessage(Flags::fromInt(flags)), html);
}

void VXConverterWindowTest::close_data() {
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<bool>("closes");

    QTest::newRow("idle") << Stage::idle << true;
    // A running batch refuses the close; a success sequence does not.
    QTest::newRow("running") << Stage::running << false;
    QTest::newRow("finished") << Stage::finished << true;
}

void VXConverterWindowTest::close() {
    QFETCH(Stage, stage);
    QFETCH(bool, closes);

    const QString recording = work->filePath(QStringLiteral("run.vx"));
    touch(recording);
    auto window = makeWindow();
    window->show();
    bringTo(stage, *window, batches, recording);

    // close returns whether the window closed.
    QCOMPARE(window->close(), closes);
    QCOMPARE(window->isVisible(), !closes);
}

// Answers the next message box with `button`, from inside its own event loop; what it asked
// lands in `asked`.
void answerNextBox(QMessageBox::StandardButton button, QString& asked) {
    // The timer is on the heap and deletes itself once it has answered. It polls every 10 ms,
    // because the box's own modal loop blocks the caller that opened it.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, button, &asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come before the box is showing do nothing.
        if (!box || !box->isVisible()) return;
        asked = box->text();
        // The button must be one the box offers; button returns null for any other.
        box->button(button)->click();
        poll->deleteLater();
    });
    poll->start(10);
}

void VXConverterWindowTest::closingDuringABatchCancelsAndQuits_data() {
    QTest::addColumn<bool>("byExit");  // File > Exit (Ctrl+Q) instead of the window's close button
    QTest::newRow("close button") << false;
    QTest::newRow("exit") << true;
}

// Yes cancels the batch and closes the window once the batch has ended; a second close meanwhile
// does not ask again.
void VXConverterWindowTest::closingDuringABatchCancelsAndQuits() {
    QFETCH(bool, byExit);

    const QString recording = work->filePath(QStringLiteral("run.vx"));
    touch(recording);
    auto window = makeWindow();
    window->show();
    bringTo(Stage::running, *window, batches, recording);
    // Paused so the watcher leaves the question box to answerNextBox.
    dialogs->pause();
    QString asked;
    answerNextBox(QMessageBox::Yes, asked);
    if (byExit)
        actionNamed(*window, QStringLiteral("Exit"))->trigger();
    else
        QVERIFY(!window->close());
    QCOMPARE(asked, QStringLiteral("Cancel the conversion and quit?"));
    // Yes sets the batch's cancellation flag.
    QVERIFY(batches.calls[0].flag->load());
    QVERIFY(window->isVisible());

    // A second close while cancelling is refused without a new question: no modal box appears.
    QVERIFY(!window->close());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The end of the cancelled batch is what finally closes the window.
    batches.calls[0].finish(vxfr::error::cancelled);
    QVERIFY(!window->isVisible());
}

void VXConverterWindowTest::fileDialogsRememberTheLastFolder_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("stored");  // a last folder is stored
    QTest::newRow("open file, first time") << "Open file..." << false;
    QTest::newRow("open file, a folder stored") << "Open file..." << true;
    QTest::newRow("open folder, first time") << "Open folder..." << false;
    QTest::newRow("open folder, a folder stored") << "Open folder..." << true;
}

// The first dialog opens in the working folder; once a choice was made, where it was made.
void VXConverterWindowTest::fileDialogsRememberTheLastFolder() {
    QFETCH(QString, entry);
    QFETCH(bool, stored);

    const QString last = work->filePath(QStringLiteral("deep/day1"));
    QVERIFY(QDir().mkpath(last));
    // A stored last folder that exists.
    if (stored) QSettings().setValue(QStringLiteral("Window/last_folder"), last);
    // Makes QFileDialog a Qt widget, which QApplication::activeModalWidget can find and reject.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto window = makeWindow();
    window->show();
    dialogs->pause();

    QStringList openedIn;
    QTimer poll;
    // Records the folder the dialog opened in, then rejects it, so no choice is made.
    connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        openedIn << dialog->directory().absolutePath();
        dialog->reject();
    });
    poll.start(10);
    actionNamed(*window, entry)->trigger();

    // Exactly one dialog opened, in the stored folder or, with nothing stored, in the process's
    // current folder.
    QCOMPARE(openedIn, QStringList{stored ? last : QDir::currentPath()});
    QCOMPARE(batches.calls.size(), std::size_t(0));
}

void VXConverterWindowTest::storedFormat_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("format");

    QTest::newRow("nothing stored") << QVariant() << int(DEVezoVerurizurFormatCSV);
    QTest::newRow("numpy") << QVariant("DEVezoVerurizurFormatNumPy") << int(DEVezoVerurizurFormatNumPy);
    QTest::newRow("hdf5") << QVariant("DEVezoVerurizurFormatHDF5") << int(DEVezoVerurizurFormatHDF5);
    QTest::newRow("matlab") << QVariant("DEVezoVerurizurFormatMATLAB") << int(DEVezoVerurizurFormatMATLAB);
    QTest::newRow("parquet") << QVariant("DEVezoVerurizurFormatParquet") << int(DEVezoVerurizurFormatParquet);
    // Names are matched exactly. Other letter case, an unknown name and a number all give CSV.
    QTest::newRow("other letter case") << QVariant("devezoverurizurformatnumpy") << int(DEVezoVerurizurFormatCSV);
    QTest::newRow("no such format") << QVariant("DEVezoVerurizurFormatExcel") << int(DEVezoVerurizurFormatCSV);
    QTest::newRow("a number") << QVariant(3) << int(DEVezoVerurizurFormatCSV);
}

// The stored format is checked, used by the next batch and written back in its proper name.
void VXConverterWindowTest::storedFormat() {
    QFETCH(QVariant, stored);
    QFETCH(int, format);

    if (stored.isValid()) QSettings().setValue(QStringLiteral("File Format/format-id"), stored);
    auto window = makeWindow();
    // A start with no files shows which format was loaded.
    window->start();

    // The table entry of the expected format gives the name that must be written back.
    const std::string_view name = vxfr::find_format(DEVezoVerurizurFormat(format))->enumerator;
    QCOMPARE(batches.calls[0].format, DEVezoVerurizurFormat(format));
    // The checked button reads "." followed by the format's extension.
    QCOMPARE(
        checkedLabel(*window),
        QLatin1Char('.') + QString::fromStdString(vx::convert::extension_for_format(DEVezoVerurizurFormat(format))));
    // Even an invalid stored value is replaced by the proper name of the format in use.
    QCOMPARE(QSettings().value(QStringLiteral("File Format/format-id")).toString(),
             QString::fromLatin1(name.data(), qsizetype(name.size())));
}

void VXConverterWindowTest::chosenFormatPersists() {
    {
        auto window = makeWindow();
        for (TNRadioButton* button : window->findChildren<TNRadioButton*>())
            if (button->text() == QStringLiteral(".npy")) button->click();
        QCOMPARE(QSettings().value(QStringLiteral("File Format/format-id")).toString(),
                 QStringLiteral("DEVezoVerurizurFormatNumPy"));
    }
    auto reopened = makeWindow();
    QCOMPARE(checkedLabel(*reopened), QStringLiteral(".npy"));
    reopened->start();
    QCOMPARE(batches.calls[0].format, DEVezoVerurizurFormatNumPy);
}

void VXConverterWindowTest::storedOptions_data() {
    QTest::addColumn<QVariant>("fileSize");
    QTest::addColumn<QVariant>("rows");
    QTest::addColumn<QVariant>("outputFiles");
    QTest::addColumn<quint64>("expectedFileSize");
    QTest::addColumn<quint64>("expectedRows");
    QTest::addColumn<quint64>("expectedFiles");

    const QVariant missing;
    // With nothing stored, the defaults are no size limit, no row limit and 1000 output files.
    QTest::newRow("nothing stored") << missing << missing << missing << quint64(0) << quint64(0) << quint64(1000);
    QTest::newRow("all three") << QVariant("524288000") << QVariant(100000) << QVariant(100) << quint64(524288000)
                               << quint64(100000) << quint64(100);
    QTest::newRow("above 32 bits") << QVariant("5000000000") << missing << missing << quint64(5000000000) << quint64(0)
                                   << quint64(1000);
    QTest::newRow("largest size") << QVariant("18446744073709551615") << missing << missing
                                  << quint64(18446744073709551615ULL) << quint64(0) << quint64(1000);
    QTest::newRow("size without a number")
        << QVariant("lots") << missing << missing << quint64(0) << quint64(0) << quint64(1000);
    // Leading digits count: "2048 bytes" gives 2048, while "lots" gives 0.
    QTest::newRow("size with trailing text")
        << QVariant("2048 bytes") << missing << missing << quint64(2048) << quint64(0) << quint64(1000);
    // Counts stored as text are read like numbers.
    QTest::newRow("counts as text") << missing << QVariant("250") << QVariant("7") << quint64(0) << quint64(250)
                                    << quint64(7);
    // −1 widens with its sign to 2^64 − 1.
    QTest::newRow("negative count widens with its sign")
        << missing << QVariant(-1) << missing << quint64(0) << quint64(18446744073709551615ULL) << quint64(1000);
    // A count key that holds no number gives 0, which replaces the default of 1000.
    QTest::newRow("count without a number")
        << missing << missing << QVariant("many") << quint64(0) << quint64(0) << quint64(0);
}

void VXConverterWindowTest::storedOptions() {
    QFETCH(QVariant, fileSize);
    QFETCH(QVariant, rows);
    QFETCH(QVariant, outputFiles);
    QFETCH(quint64, expectedFileSize);
    QFETCH(quint64, expectedRows);
    QFETCH(quint64, expectedFiles);

    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Converter Options"));
        if (fileSize.isValid()) settings.setValue(QStringLiteral("file_size_limit"), fileSize);
        if (rows.isValid()) settings.setValue(QStringLiteral("row_count_limit"), rows);
        if (outputFiles.isValid()) settings.setValue(QStringLiteral("max_output_files"), outputFiles);
    }
    auto window = makeWindow();
    // A start with no files, to see only the options.
    window->start();

    const vx::convert::options_t& options = batches.calls[0].options;
    QCOMPARE(quint64(options.file_size_limit), expectedFileSize);
    QCOMPARE(quint64(options.row_count_limit), expectedRows);
    QCOMPARE(quint64(options.max_output_files), expectedFiles);
}

void VXConverterWindowTest::savedOptionsReadBack_data() {
    QTest::addColumn<quint64>("fileSize");
    QTest::addColumn<quint64>("rows");
    QTest::addColumn<quint64>("outputFiles");

    QTest::newRow("defaults") << quint64(0) << quint64(0) << quint64(1000);
    QTest::newRow("limits") << quint64(52428800) << quint64(100000) << quint64(100);
    QTest::newRow("size above 32 bits") << quint64(1ULL << 40) << quint64(1000000000) << quint64(1);
}

// What saveOptions writes is what the next window reads, in the stored forms other versions
// of the converter read too: the size as decimal text, the counts as numbers.
void VXConverterWindowTest::savedOptionsReadBack() {
    QFETCH(quint64, fileSize);
    QFETCH(quint64, rows);
    QFETCH(quint64, outputFiles);

    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("Converter Options"));
        settings.setValue(QStringLiteral("file_size_limit"), QString::number(fileSize));
        // The counts are stored as numbers and the size as text, the stored forms that the
        // existing comment names.
        settings.setValue(QStringLiteral("row_count_limit"), qint32(rows));
        settings.setValue(QStringLiteral("max_output_files"), qint32(outputFiles));
    }
    auto window = makeWindow();
    // The store is cleared after the window has loaded, so saveOptions must write from what the
    // window holds.
    QSettings().clear();
    window->saveOptions();

    QSettings settings;
    settings.beginGroup(QStringLiteral("Converter Options"));
    QCOMPARE(settings.value(QStringLiteral("file_size_limit")).toString(), QString::number(fileSize));
    QCOMPARE(settings.value(QStringLiteral("row_count_limit")).toLongLong(), qint64(rows));
    QCOMPARE(settings.value(QStringLiteral("max_output_files")).toLongLong(), qint64(outputFiles));
    settings.endGroup();

    // A second window reads back what saveOptions wrote.
    auto reopened = makeWindow();
    reopened->start();
    const vx::convert::options_t& options = batches.calls[0].options;
    QCOMPARE(quint64(options.file_size_limit), fileSize);
    QCOMPARE(quint64(options.row_count_limit), rows);
    QCOMPARE(quint64(options.max_output_files), outputFiles);
}

// The window on the real batch service, its calls delivered by a timer as the application does:
// of three dropped files the two recordings convert and the third is refused once.
// The Preferences hold every format's options at once, stored here at values none of them takes
// by default; each batch carries only those of its format and is never refused for the others.
void VXConverterWindowTest::formatOptionsGoWhereTheFormatTakesThem_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("matVersion");  // as stored
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("v7_3");
    QTest::addColumn<bool>("zstd");
    QTest::addColumn<bool>("semicolons");  // the stored CSV delimiter

    // The delimiter and the decimal comma reach only a CSV batch. Level 6 reaches only HDF5 and
    // MAT 7.3, and the stored "none" codec only Parquet.
    QTest::newRow("CSV: none of them") << int(DEVezoVerurizurFormatCSV) << "7.3" << 0 << false << true << true;
    QTest::newRow("HDF5: the compression") << int(DEVezoVerurizurFormatHDF5) << "7.3" << 6 << false << true << false;
    QTest::newRow("MAT 7.3: the version and the compression")
        << int(DEVezoVerurizurFormatMATLAB) << "7.3" << 6 << true << true << false;
    // Level 5 gets compression 0 even with 6 stored.
    QTest::newRow("MAT Level 5: no compression")
        << int(DEVezoVerurizurFormatMATLAB) << "5" << 0 << false << true << false;
    QTest::newRow("NumPy: none of them") << int(DEVezoVerurizurFormatNumPy) << "7.3" << 0 << false << true << false;
    QTest::newRow("Parquet: the codec") << int(DEVezoVerurizurFormatParquet) << "7.3" << 0 << false << false << false;
}

void VXConverterWindowTest::formatOptionsGoWhereTheFormatTakesThem() {
    QFETCH(int, format);
    QFETCH(QString, matVersion);
    QFETCH(int, compression);
    QFETCH(bool, v7_3);
    QFETCH(bool, zstd);
    QFETCH(bool, semicolons);

    const std::string_view name = vxfr::find_format(DEVezoVerurizurFormat(format))->enumerator;
    // Stores the row's format by its proper name, so the window starts with it.
    QSettings().setValue(QStringLiteral("File Format/format-id"),
                         QString::fromLatin1(name.data(), qsizetype(name.size())));
    QSettings().setValue(QStringLiteral("File Format/mat-version"), matVersion);
    // The remaining values all differ from the defaults, so any that leaks into the wrong format
    // shows.
    QSettings().setValue(QStringLiteral("Output/hdf5_compression"), QStringLiteral("6"));
    QSettings().setValue(QStringLiteral("Output/parquet_compression"), QStringLiteral("none"));
    QSettings().setValue(QStringLiteral("Output/csv_delimiter"), QStringLiteral(";"));
    QSettings().setValue(QStringLiteral("Output/decimal_comma"), true);
    const QString recording = work->filePath(QStringLiteral("run.vx"));
    touch(recording);
    auto window = makeWindow();
    window->show();
    window->prepareFiles({QUrl::fromLocalFile(recording)});

    QCOMPARE(batches.calls.size(), std::size_t(1));
    const FakeBatches::Call& call = batches.calls[0];
    QCOMPARE(call.format, DEVezoVerurizurFormat(format));
    QCOMPARE(call.files, QStringList{recording});
    QCOMPARE(call.settings.hdf5_compression, unsigned(compression));
    QCOMPARE(call.settings.mat_version == vxfr::mat_version::v7_3, v7_3);
    QCOMPARE(call.settings.parquet_compression == vxfr::parquet_codec::zstd, zstd);
    QCOMPARE(call.settings.csv.delimiter, semicolons ? ';' : ',');
    QCOMPARE(call.settings.csv.decimal_comma, semicolons);
    QCOMPARE(stateOf(*window), State::VXConverterUIStateRunning);
    // No dialog at all: the batch is never refused for options that belong to other formats.
    QVERIFY(dialogs->seen().isEmpty());
}

// What the dialog's Accept hands the window is what the next batch carries, and what is stored.
void VXConverterWindowTest::preferencesReachTheBatch() {
    dialogs->pause();
    auto window = makeWindow();
    window->show();
    // .mat is chosen first, so the batch started later is a MAT batch.
    for (TNRadioButton* button : window->findChildren<TNRadioButton*>())
        if (button->text() == QStringLiteral(".mat")) button->click();
    actionNamed(*window, QStringLiteral("Preferences"))->trigger();
    auto* dialog = window->findChild<VXConverterOptionsWindow*>();
    QVERIFY(dialog);
    for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
        if (box->text().startsWith(QStringLiteral("Write .mat files as MAT 7.3"))) box->setChecked(true);
    // The dialog's first QSpinBox sets the compression level, which is stored as hdf5_compression.
    dialog->findChild<QSpinBox*>()->setValue(3);
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Accept")) button->click();
    // Waits until the accepted dialog has left the window's children.
    QTRY_VERIFY(window->findChildren<VXConverterOptionsWindow*>().isEmpty());

    QCOMPARE(QSettings().value(QStringLiteral("File Format/mat-version")).toString(), QStringLiteral("7.3"));
    QCOMPARE(QSettings().value(QStringLiteral("Output/hdf5_compression")).toString(), QStringLiteral("3"));
    window->start();
    QCOMPARE(batches.calls.size(), std::size_t(1));
    QCOMPARE(batches.calls[0].format, DEVezoVerurizurFormatMATLAB);
    QVERIFY(batches.calls[0].settings.mat_version == vxfr::mat_version::v7_3);
    // MAT 7.3 carries the level set in the dialog.
    QCOMPARE(batches.calls[0].settings.hdf5_compression, 3u);
}

void VXConverterWindowTest::realBatchConvertsTheRecordings() {
    const QString sample = QStringLiteral(VX_EXAMPLES_DIR "/bench_supply_v1.vx");
    QVERIFY(QFile::copy(sample, work->filePath(QStringLiteral("a.vx"))));
    QVERIFY(QFile::copy(sample, work->filePath(QStringLiteral("B.VX"))));
    touch(work->filePath(QStringLiteral("notes.txt")));

    QTimer pump;
    // Delivers the real service's reports on this thread.
    drainMainThreadQueueOn(pump);

    // Constructed without a starter, the window uses its default batch service.
    VXConverterWindow window;
    window.show();
    window.prepareFiles(urlsOf(work->path(), {"a.vx", "notes.txt", "B.VX"}));
    // The warning about notes.txt comes at once, before any conversion.
    QCOMPARE(dialogs->seen().size(), qsizetype(1));
    QCOMPARE(dialogs->seen()[0].text, QStringLiteral("Unsupported input file type: txt"));

    // Finished means the success sequence is playing.
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(window), VXConverterStatusView::VXConverterUIStateFinished, generous);
    QCOMPARE(dialogs->seen().size(), qsizetype(1));
    QVERIFY(QFileInfo(work->filePath(QStringLiteral("a.csv"))).size() > 0);
    // The output keeps the recording's stem, B.VX giving B.csv; notes.txt gives no output.
    QVERIFY(QFileInfo(work->filePath(QStringLiteral("B.csv"))).size() > 0);
    QVERIFY(!QFileInfo::exists(work->filePath(QStringLiteral("notes.csv"))));
    // Afterwards the window returns to idle by itself.
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(window), VXConverterStatusView::VXConverterUIStateIdle, generous);
}

// The details of the failure box come from the batch service itself: the recording's name and the
// reader's own words, with the code.
void VXConverterWindowTest::realBatchNamesTheRecordingThatFailed() {
    QFile sample(QStringLiteral(VX_EXAMPLES_DIR "/logger_v4.vx"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QFile cut(work->filePath(QStringLiteral("logger.vx")));
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Only the first 40 bytes of the example are written.
    QVERIFY(cut.write(sample.read(40)) == 40);  // the header breaks off
    cut.close();

    QTimer pump;
    drainMainThreadQueueOn(pump);

    VXConverterWindow window;
    window.show();
    window.prepareFiles(urlsOf(work->path(), {"logger.vx"}));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->seen().size(), qsizetype(1), generous);
    QCOMPARE(dialogs->seen()[0].title, QStringLiteral("Conversion failed"));
    // These details give the recording's file name, the code and the reader's message.
    QCOMPARE(dialogs->seen()[0].detailedText, QStringLiteral("logger.vx: 2: Unexpected end of file while reading"));
}

// A folder holding "a.vx" and "a.VX": both would write a.csv. The first found converts, the second
// is refused before it writes, and the failure box says why, in vxconvert's words.
void VXConverterWindowTest::realBatchRefusesASecondRecordingWithTheSameOutput() {
    const QString sample = QStringLiteral(VX_EXAMPLES_DIR "/bench_supply_v1.vx");
    const QString first = work->filePath(QStringLiteral("a.VX"));
    const QString second = work->filePath(QStringLiteral("a.vx"));
    QVERIFY(QFile::copy(sample, first));
    QVERIFY(QFile::copy(sample, second));

    QTimer pump;
    drainMainThreadQueueOn(pump);

    VXConverterWindow window;
    window.show();
    // Dropping the folder lets the window find both recordings.
    window.prepareFiles({QUrl::fromLocalFile(work->path())});
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->seen().size(), qsizetype(1), generous);
    QCOMPARE(dialogs->seen()[0].title, QStringLiteral("Conversion failed"));
    const QString output = work->filePath(QStringLiteral("a.csv"));
    QCOMPARE(dialogs->seen()[0].detailedText,
             QStringLiteral("a.vx: 1: Not converted: its output %1 is also the output of %2").arg(output, first));
    QVERIFY(QFileInfo(output).size() > 0);
    // Only one output exists beside the two recordings.
    QCOMPARE(QDir(work->path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("a.VX"), QStringLiteral("a.csv"), QStringLiteral("a.vx")}));
}

// clang-format off
void VXConverterWindowTest::endings_data() {
    QTest::addColumn<Recording>("recording");
    QTest::addColumn<int>("maxFiles");       // 0: no limit
    QTest::addColumn<int>("rowState");       // of the one row; -1: no row
    QTest::addColumn<QString>("message");    // the row's, from its start
    QTest::addColumn<QString>("summary");
    QTest::addColumn<Look>("look");
    QTest::addColumn<QString>("item");       // the failure box's one item; empty: no box
    QTest::addColumn<QString>("timeRange");  // the preference; empty: every row

    using R = VXConverterResultsView;
    const QString beside = QStringLiteral("; outputs beside the recordings");
    // A recording that converts whole plays the tick and shows no box.
    QTest::newRow("all converted") << Recording::whole << 0 << int(R::Converted) << "" << "1 converted" + beside
                                   << Look::tick << "" << QString();
    // A limit on the number of output files ends the conversion early: the row is marked with a
    // warning and the circle turns amber.
    QTest::newRow("max-files cut") << Recording::whole << 1 << int(R::Warning)
                                   << "Not converted whole: stopped after 1 output files"
                                   << "1 with a warning" + beside << Look::amber << "" << QString();
    QTest::newRow("cut recording") << Recording::cutInAChunk << 0 << int(R::Warning)
                                   << "Not converted whole: the file ends inside a chunk"
                                   << "1 with a warning" + beside << Look::amber << "" << QString();
    // Failures show plain, with a box holding one item for the cause.
    QTest::newRow("missing input") << Recording::missing << 0 << int(R::Failed)
                                   << "1: Failed to open input file (2: No such file or directory)"
                                   << "1 failed" + beside << Look::plain << "The input file cannot be opened or read."
                                   << QString();
    QTest::newRow("text file named .vx") << Recording::textNamedVx << 0 << int(R::Failed) << "6: Unrecognised file format"
                                         << "1 failed" + beside << Look::plain << "The input file is corrupted."
                                         << QString();
    // An empty folder gives no row, no box and a summary saying that there is nothing to convert.
    QTest::newRow("nothing to convert") << Recording::emptyFolder << 0 << -1 << ""
                                        << "Nothing to convert: no recording (.vx) among what was given."
                                        << Look::plain << "" << QString();
    // 100:200 lies past the recording's rows (0 to 12.45 s), so no rows are written and the row
    // gets a warning.
    QTest::newRow("time range outside the rows")
        << Recording::whole << 0 << int(R::Warning)
        << "No rows written: the time range 100:200 holds none of the recording's rows (t = 0 to 12.45 s)."
        << "1 with a warning" + beside << Look::amber << "" << QStringLiteral("100:200");
    // Both warnings share one message. The cut file's rows end earlier, at 11.95 s, and the cut is
    // placed at byte 5640 of 5648.
    QTest::newRow("cut, and a time range outside the rows")
        << Recording::cutInAChunk << 0 << int(R::Warning)
        << "Not converted whole: the file ends inside a chunk at byte 5640 of 5648. No rows written: the time range "
           "100:200 holds none of the recording's rows (t = 0 to 11.95 s)."
        << "1 with a warning" + beside << Look::amber << "" << QStringLiteral("100:200");
    // A range open at its end ("10:") converts normally.
    QTest::newRow("time range inside the rows") << Recording::whole << 0 << int(R::Converted) << ""
                                                << "1 converted" + beside << Look::tick << ""
                                                << QStringLiteral("10:");
}
// clang-format on

// Each ending on the real conversion queue: the circle's look, the summary under the progress
// bar, the row the list gives, and the failure box only for a failure, with the input's item.
void VXConverterWindowTest::endings() {
    QFETCH(Recording, recording);
    QFETCH(int, maxFiles);
    QFETCH(int, rowState);
    QFETCH(QString, message);
    QFETCH(QString, summary);
    QFETCH(Look, look);
    QFETCH(QString, item);
    QFETCH(QString, timeRange);

    // The time range is stored only when the row gives one.
    if (!timeRange.isEmpty()) QSettings().setValue(QStringLiteral("Output/time_range"), timeRange);
    if (maxFiles != 0) {
        // The row limit is lowered together with the file limit, so the recording needs more
        // outputs than maxFiles allows and the conversion stops early.
        QSettings().setValue(QStringLiteral("Converter Options/row_count_limit"), 10);
        QSettings().setValue(QStringLiteral("Converter Options/max_output_files"), maxFiles);
    }
    const QString path = makeRecording(work->path(), recording);
    QVERIFY(!path.isEmpty());
    QTimer pump;
    drainMainThreadQueueOn(pump);

    VXConverterWindow window;
    window.show();
    window.prepareFiles({QUrl::fromLocalFile(path)});
    auto* results = window.findChild<VXConverterResultsView*>();
    // The progress bar hiding marks the end of the batch.
    QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<TNProgressBar*>()->isVisible(), generous);

    QCOMPARE(lookOf(window), look);
    QCOMPARE(summaryOf(window), summary);
    QCOMPARE(results->rows(), rowState < 0 ? 0 : 1);
    if (rowState >= 0) {
        QCOMPARE(int(results->state(0)), rowState);
        QCOMPARE(results->recording(0), path);
        // The message is compared by its start, because the full texts carry more detail after it.
        QCOMPARE(results->message(0).left(message.size()), message);
        QCOMPARE(results->message(0).isEmpty(), message.isEmpty());
        // Only a failed row has no outputs.
        QCOMPARE(results->outputs(0).isEmpty(), rowState == int(VXConverterResultsView::Failed));
    }
    if (item.isEmpty()) {
        QCOMPARE(dialogs->seen().size(), qsizetype(0));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->seen().size(), qsizetype(1), generous);
        QCOMPARE(dialogs->seen()[0].title, QStringLiteral("Conversion failed"));
        // Exactly one cause is listed, the one the input gave.
        QCOMPARE(dialogs->seen()[0].text.count(QStringLiteral("<li>")), 1);
        QVERIFY2(dialogs->seen()[0].text.contains("<li>" + item + "</li>"), qPrintable(dialogs->seen()[0].text));
    }
}

// A folder whose first recordings are bad, with "go on" chosen: the good ones convert all the same,
// and the one box at the end counts the failures and names each, with its path, behind Show
// Details.
void VXConverterWindowTest::goingOnConvertsTheGoodRecordingsAfterABadOne() {
    // Keep going is set, so failures do not stop the batch.
    QSettings().setValue(QStringLiteral("Batch/keep_going"), true);
    const QString folder = work->filePath(QStringLiteral("day"));
    QVERIFY(QDir().mkpath(folder));
    // makeRecording always writes run.vx, so each result is renamed before the next one is made.
    QVERIFY(!makeRecording(folder, Recording::textNamedVx).isEmpty());
    QVERIFY(QFile::rename(folder + QStringLiteral("/run.vx"), folder + QStringLiteral("/a.vx")));
    QVERIFY(!makeRecording(folder, Recording::textNamedVx).isEmpty());
    QVERIFY(QFile::rename(folder + QStringLiteral("/run.vx"), folder + QStringLiteral("/b.vx")));
    QVERIFY(!makeRecording(folder, Recording::whole).isEmpty());
    QVERIFY(QFile::rename(folder + QStringLiteral("/run.vx"), folder + QStringLiteral("/c.vx")));
    // d.vx is a copy of the good c.vx.
    QVERIFY(QFile::copy(folder + QStringLiteral("/c.vx"), folder + QStringLiteral("/d.vx")));
    QTimer pump;
    drainMainThreadQueueOn(pump);

    VXConverterWindow window;
    window.show();
    window.prepareFiles({QUrl::fromLocalFile(folder)});
    // The one box comes at the end of the batch.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->seen().size(), qsizetype(1), generous);

    auto* results = window.findChild<VXConverterResultsView*>();
    QCOMPARE(results->rows(), 4);
    const QList<VXConverterResultsView::State> states{VXConverterResultsView::Failed, VXConverterResultsView::Failed,
                                                      VXConverterResultsView::Converted,
                                                      VXConverterResultsView::Converted};
    // Rows follow the order a, b, c, d: the two bad recordings fail and the good ones convert.
    for (int row = 0; row < 4; ++row) QCOMPARE(results->state(row), states[row]);
    QVERIFY(QFileInfo(folder + QStringLiteral("/c.csv")).size() > 0);
    QVERIFY(QFileInfo(folder + QStringLiteral("/d.csv")).size() > 0);
    QCOMPARE(summaryOf(window), QStringLiteral("2 converted, 2 failed; outputs beside the recordings"));
    const SeenDialog& box = dialogs->seen()[0];
    QCOMPARE(box.title, QStringLiteral("Conversion failed"));
    QVERIFY(box.text.startsWith(QStringLiteral("<p>2 of 4 recordings failed.</p>")));
    QVERIFY(box.text.contains(QStringLiteral("<li>The input file is corrupted.</li>")));
    // One line per failure, each with its full path, joined by newlines.
    QCOMPARE(box.detailedText, folder + QStringLiteral("/a.vx: 6: Unrecognised file format\n") + folder +
                                   QStringLiteral("/b.vx: 6: Unrecognised file format"));
    QCOMPARE(lookOf(window), Look::plain);
}

// With "skip" chosen, a second batch over the same folder converts only the recording whose output
// went missing and the one whose data was cut short; the other's row says it is up to date, and
// its output stays as it was.
void VXConverterWindowTest::skippingLeavesOutRecordingsWithUpToDateOutputs() {
    // Skip existing is set, so a second batch leaves out recordings whose outputs are up to date.
    QSettings().setValue(QStringLiteral("Batch/skip_existing"), true);
    const QString folder = work->filePath(QStringLiteral("day"));
    QVERIFY(QDir().mkpath(folder));
    const QString sample = QStringLiteral(VX_EXAMPLES_DIR "/bench_supply_v1.vx");
    for (const char* name : {"/a.vx", "/b.vx", "/c.vx"}) QVERIFY(QFile::copy(sample, folder + QLatin1String(name)));
    QFile cut(folder + QStringLiteral("/c.vx"));
    // c.vx loses its last 8 bytes, so it ends inside a chunk.
    QVERIFY(cut.resize(cut.size() - 8));
    QTimer pump;
    drainMainThreadQueueOn(pump);

    VXConverterWindow window;
    window.show();
    window.prepareFiles({QUrl::fromLocalFile(folder)});
    // The first batch converts a and b and gives c a warning.
    QTRY_COMPARE_WITH_TIMEOUT(summaryOf(window),
                              QStringLiteral("2 converted, 1 with a warning; outputs beside the recordings"), generous);
    // a.csv's modification time, used to show that the second batch leaves it alone.
    const QDateTime written = QFileInfo(folder + QStringLiteral("/a.csv")).lastModified();
    // b's output goes missing.
    QVERIFY(QFile::remove(folder + QStringLiteral("/b.csv")));
    window.prepareFiles({QUrl::fromLocalFile(folder)});
    QTRY_COMPARE_WITH_TIMEOUT(
        summaryOf(window),
        QStringLiteral("1 converted, 1 with a warning, 1 skipped (up to date); outputs beside the recordings"),
        generous);

    auto* results = window.findChild<VXConverterResultsView*>();
    // Three rows per batch; the second batch's rows are 3, 4 and 5.
    QCOMPARE(results->rows(), 6);
    QCOMPARE(results->state(3), VXConverterResultsView::Skipped);
    QCOMPARE(results->message(3), QStringLiteral("Left out: its outputs exist and are newer than it."));
    QCOMPARE(results->state(4), VXConverterResultsView::Converted);
    // c is converted again, and its warning repeats: a recording cut short is not left out as up
    // to date.
    QCOMPARE(results->state(5), VXConverterResultsView::Warning);
    QVERIFY(results->message(5).startsWith(QStringLiteral("Not converted whole: the file ends inside a chunk")));
    // a.csv was not rewritten.
    QCOMPARE(QFileInfo(folder + QStringLiteral("/a.csv")).lastModified(), written);
    QVERIFY(QFileInfo(folder + QStringLiteral("/b.csv")).size() > 0);
    QVERIFY(dialogs->seen().isEmpty());
}

// With an output folder chosen, a dropped folder's tree is kept below it (as vxconvert -O keeps
// it), a file dropped beside goes straight in, and of two recordings with one output the second
// is refused before it writes.
void VXConverterWindowTest::outputFolderMirrorsTheDroppedTree() {
    const QString out = work->filePath(QStringLiteral("out"));
    // Outputs go below this folder instead of beside the recordings.
    QSettings().setValue(QStringLiteral("Batch/output_folder"), out);
    const QString sample = QStringLiteral(VX_EXAMPLES_DIR "/bench_supply_v1.vx");
    for (const char* name : {"in/day1/a.vx", "in/day1/sub/deeper/b.vx", "in/loose/a.vx"}) {
        QVERIFY(QDir().mkpath(QFileInfo(work->filePath(QLatin1String(name))).absolutePath()));
        QVERIFY(QFile::copy(sample, work->filePath(QLatin1String(name))));
    }
    QTimer pump;
    drainMainThreadQueueOn(pump);

    VXConverterWindow window;
    window.show();
    // Drops the day1 folder and, beside it, a loose file whose output would also be out/a.csv.
    window.prepareFiles(urlsOf(work->path(), {"in/day1", "in/loose/a.vx"}));
    QTRY_COMPARE_WITH_TIMEOUT(dialogs->seen().size(), qsizetype(1), generous);

    QStringList written;
    QDirIterator walk(out, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) written << QDir(out).relativeFilePath(walk.next());
    written.sort();
    // day1's tree is mirrored below out, and the loose file writes nothing.
    QCOMPARE(written, (QStringList{"a.csv", "sub/deeper/b.csv"}));
    // Nothing is written beside the recordings.
    QVERIFY(!QFileInfo::exists(work->filePath(QStringLiteral("in/day1/a.csv"))));
    auto* results = window.findChild<VXConverterResultsView*>();
    QCOMPARE(results->rows(), 3);
    QCOMPARE(results->state(2), VXConverterResultsView::Failed);
    QCOMPARE(results->message(2),
             QStringLiteral("1: Not converted: its output %1 is also the output of %2")
                 .arg(out + QStringLiteral("/a.csv"), work->filePath(QStringLiteral("in/day1/a.vx"))));
    // Row 1's folder is where b's output went.
    QCOMPARE(results->folder(1), out + QStringLiteral("/sub/deeper"));
    QCOMPARE(summaryOf(window), QStringLiteral("2 converted, 1 failed; outputs in ") + out);
}

// Cancelled during the second of three: the first converted, the other two not, and neither a tick
// nor a failure box.
void VXConverterWindowTest::cancelledBatchLeavesTheRestNotConverted() {
    QList<QUrl> urls;
    for (const char* name : {"a.vx", "b.vx", "c.vx"}) {
        touch(work->filePath(QLatin1String(name)));
        urls << QUrl::fromLocalFile(work->filePath(QLatin1String(name)));
    }
    auto window = makeWindow();
    window->show();
    window->prepareFiles(urls);
    const FakeBatches::Call& call = batches.calls[0];
    // Progress on input 1 shows as "2 of 3" with its name.
    call.progress(1, 0.25);
    QCOMPARE(summaryOf(*window), QStringLiteral("2 of 3: b.vx"));
    // The window's first push button is the cancel button; clicking it sets the flag.
    window->findChild<QPushButton*>()->click();
    QVERIFY(call.flag->load());

    // The result names b.vx as the input at which the batch stopped.
    vxfr::batch_result result{vxfr::error::cancelled, {}, "12: Cancelled", urls[1].toLocalFile().toStdString(), {}, {}};
    // a.vx is reported as converted, with one output a.csv.
    result.converted.push_back({urls[0].toLocalFile().toStdString(), {{"a.csv"}, 3, 10, {}, {}, {}}});
    call.done(result);

    auto* results = window->findChild<VXConverterResultsView*>();
    QCOMPARE(results->rows(), 3);
    QCOMPARE(results->state(0), VXConverterResultsView::Converted);
    QCOMPARE(results->state(1), VXConverterResultsView::NotConverted);
    QCOMPARE(results->message(1), QStringLiteral("Cancelled."));
    QCOMPARE(results->state(2), VXConverterResultsView::NotConverted);
    QCOMPARE(results->message(2), QStringLiteral("Cancelled."));
    // Cancellation shows neither the tick nor amber.
    QCOMPARE(lookOf(*window), Look::plain);
    QCOMPARE(summaryOf(*window), QStringLiteral("1 converted, 2 not converted; outputs beside the recordings"));
    QCOMPARE(dialogs->seen().size(), qsizetype(0));
}

// Rows wait, convert and settle as each recording's end arrives; the list keeps the batches since
// the window opened until cleared, and a row's action opens the folder its outputs went to.
void VXConverterWindowTest::resultsFollowTheBatchAndOpenTheOutputsFolder() {
    const QString first = work->filePath(QStringLiteral("in/one.vx"));
    const QString second = work->filePath(QStringLiteral("in/two.vx"));
    touch(first);
    touch(second);
    auto window = makeWindow();
    window->show();
    auto* results = window->findChild<VXConverterResultsView*>();
    window->prepareFiles({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    // Both rows wait until progress reaches them.
    QCOMPARE(results->state(0), VXConverterResultsView::Waiting);
    QCOMPARE(results->state(1), VXConverterResultsView::Waiting);

    const FakeBatches::Call& call = batches.calls[0];
    // Progress on input 0 marks its row as converting.
    call.progress(0, 0.5);
    QCOMPARE(results->state(0), VXConverterResultsView::Converting);
    const QString elsewhere = work->filePath(QStringLiteral("out/one-1.csv"));
    vxfr::batch_result one;
    // Two outputs placed away from the recording, with 1200 rows.
    one.converted.push_back({first.toStdString(),
                             {{elsewhere.toStdString(), work->filePath(QStringLiteral("out/one-2.csv")).toStdString()},
                              1200,
                              99,
                              {},
                              {},
                              {}}});
    // A recording's own result settles its row before the batch ends.
    call.recordingDone(0, one);
    QCOMPARE(results->state(0), VXConverterResultsView::Converted);
    // Several outputs are summarised by count, the first and last names, and the rows.
    QCOMPARE(results->outputs(0), QStringLiteral("2 files, one-1.csv to one-2.csv, 1200 rows"));
    QCOMPARE(results->state(1), VXConverterResultsView::Waiting);
    call.progress(1, 0.0);
    QCOMPARE(results->state(1), VXConverterResultsView::Converting);
    QCOMPARE(summaryOf(*window), QStringLiteral("2 of 2: two.vx"));
    vxfr::batch_result failed{vxfr::error::bad_record_spec, {}, "7: Bad record specification",
                              second.toStdString(),         {}, {}};
    // The recording's failure and the batch's end carry the same result.
    call.recordingDone(1, failed);
    call.done(failed);
    QCOMPARE(results->state(1), VXConverterResultsView::Failed);
    QCOMPARE(results->message(1), QStringLiteral("7: Bad record specification"));

    // A second batch adds its rows below the first's.
    window->prepareFiles({QUrl::fromLocalFile(second)});
    QCOMPARE(results->rows(), 3);
    QCOMPARE(results->state(2), VXConverterResultsView::Waiting);
    // The second batch is ended so that the window is idle again.
    batches.calls[1].finish(vxfr::error::cancelled);

    UrlCatcher catcher;
    // Routes file openings to the catcher.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    auto* tree = window->findChild<QTreeWidget*>();
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(0));
    // Return on the first row opens the folder its outputs went to, out.
    QTest::keyClick(tree, Qt::Key_Return);
    tree->setCurrentItem(tree->topLevelItem(1));
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Open folder")) button->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl::fromLocalFile(work->filePath(QStringLiteral("out"))),
                                          QUrl::fromLocalFile(work->filePath(QStringLiteral("in")))}));

    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Clear")) button->click();
    QCOMPARE(results->rows(), 0);
}

// QTEST_MAIN creates a QApplication, which widgets need.
QTEST_MAIN(VXConverterWindowTest)
#include "VXConverterWindow_test.moc"
