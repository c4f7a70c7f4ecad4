/*
 * Drives VXInspectorWindow against real recordings: the bundled examples, and recordings that the
 * vxgen tool writes into a fresh temporary directory for each test. vxconvert is the reference
 * throughout. Its --info --json output must match the window's labels and tables, and its
 * conversion with --columns and --slice must match, byte for byte, what the window's convert
 * button writes. The window reads asynchronously, so each test waits for readingFinished or polls
 * stopRow within the generous timeout before checking anything. The plot is checked through the
 * pixels of a grabbed image and through its readout text at chosen x positions.
 */
#include "vx_converter_window/VXInspectorWindow.h"

#include "engine/writers/output_format.h"
#include "support/core/main_thread_queue.h"
#include "vx_converter_window/VXConverterResultsView.h"
#include "vx_converter_window/VXConverterWindow.h"
#include "vx_converter_window/VXPlotView.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr int generous = 20000;  // ms, for a real reading on a busy machine

// What vxconvert --info --json says of the recording.
QJsonObject infoOf(const QString& recording) {
    // The output is parsed whole once the process ends; if it fails to start or runs past the
    // timeout, the object comes back empty, which the caller checks.
    QProcess vxconvert;
    vxconvert.start(QStringLiteral(VXCONVERT_EXE), {QStringLiteral("--info"), QStringLiteral("--json"), recording});
    vxconvert.waitForFinished(generous);
    return QJsonDocument::fromJson(vxconvert.readAllStandardOutput()).object();
}

QString label(const VXInspectorWindow& window, const char* name) {
    const auto* found = window.findChild<QLabel*>(QLatin1String(name));
    // A missing label yields text that names it, such as "<no rows>", so a comparison fails
    // showing which label is absent instead of dereferencing null.
    return found ? found->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

// Joins the first columns cells of each top-level row with '|', so a whole table compares as a
// list of strings; cells "1", "a" and "b" give "1|a|b".
QStringList rowsOf(const QTreeWidget* table, int columns) {
    QStringList rows;
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) cells << table->topLevelItem(i)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Gives the fewest digits that read back as the same double, so 0.5 prints as "0.5" and not
// "0.500000".
QString shortest(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

// Waits for the reading under way to end.
bool readingEnds(VXInspectorWindow& window) {
    // A window that is not reading counts as ended at once; otherwise this waits up to 20 s for
    // readingFinished.
    QSignalSpy finished(&window, &VXInspectorWindow::readingFinished);
    return !window.reading() || finished.wait(generous);
}

// The pixels of the colour anywhere in the image.
int pixelsOf(const QImage& image, QColor color) {
    // Only exact colour matches count, so blended pixels at antialiased edges are left out.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) == color ? 1 : 0;
    return count;
}

QString runVxgen(const QStringList& arguments) {
    QProcess vxgen;
    vxgen.start(QStringLiteral(VX_VXGEN_EXE), arguments);
    vxgen.waitForFinished(generous);
    // Success returns an empty string and failure returns vxgen's standard error, so a QCOMPARE
    // against an empty string prints the tool's complaint when it fails.
    return vxgen.exitCode() == 0 ? QString() : QString::fromUtf8(vxgen.readAllStandardError());
}

}  // namespace

class VXInspectorWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Replacing the pointer destroys the previous directory, which QTemporaryDir removes along
    // with its files by default.
    void init() { work = std::make_unique<QTemporaryDir>(); }
    void factsAreTheSurveysOfEachExample_data();
    void factsAreTheSurveysOfEachExample();
    void aSpikeOfOneRowShowsAmongAMillion();
    void aDragAndTheWheelReadARangeAgain_data();
    void aDragAndTheWheelReadARangeAgain();
    void theFilterHidesColumnsAndTicksDriveThePlot();
    void cancelStopsTheReading();
    void theSelectionConvertsAsVxconvertDoes_data();
    void theSelectionConvertsAsVxconvertDoes();

private:
    std::unique_ptr<QTemporaryDir> work;
};

void VXInspectorWindowTest::factsAreTheSurveysOfEachExample_data() {
    QTest::addColumn<QString>("recording");
    const QStringList examples = QDir(QStringLiteral(VX_EXAMPLES_DIR)).entryList({QStringLiteral("*.vx")});
    // Requiring at least four examples makes a wrong or empty examples directory fail, instead of
    // running no rows at all.
    QVERIFY(examples.size() >= 4);
    for (const QString& name : examples)
        QTest::newRow(name.toUtf8().constData()) << QDir(QStringLiteral(VX_EXAMPLES_DIR)).filePath(name);
}

// The window shows what vxconvert --info shows: both take it from the survey and the header.
void VXInspectorWindowTest::factsAreTheSurveysOfEachExample() {
    QFETCH(QString, recording);
    const QJsonObject info = infoOf(recording);
    QVERIFY(!info.isEmpty());
    VXInspectorWindow window(recording);
    // The window lives on the stack, so a delete on close would free it a second time.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    // The rows label is empty until the survey is done (a cancelled reading leaves it empty), so
    // it marks the facts as ready; the rest of the reading is waited for next.
    QTRY_VERIFY_WITH_TIMEOUT(!label(window, "rows").isEmpty(), generous);
    QVERIFY(readingEnds(window));

    QCOMPARE(label(window, "version"), QString::number(info[QLatin1String("version")].toInt()));
    QCOMPARE(label(window, "rows"), QString::number(info[QLatin1String("rows")].toInteger()));
    QCOMPARE(label(window, "start"), info[QLatin1String("start")].toString());
    QCOMPARE(label(window, "end"), info[QLatin1String("end")].toString());
    // For example, a duration of 2.5 must show as "2.5 s".
    QCOMPARE(label(window, "duration"), shortest(info[QLatin1String("duration")].toDouble()) + QStringLiteral(" s"));
    QCOMPARE(label(window, "dataEnd"), info[QLatin1String("data_end")][QLatin1String("text")].toString());

    QStringList channels;
    for (const QJsonValue channel : info[QLatin1String("channels")].toArray())
        channels << QString::number(channel[QLatin1String("number")].toInt()) + QLatin1Char('|') +
                        channel[QLatin1String("record")].toString() + QLatin1Char('|') +
                        channel[QLatin1String("processing")].toString();
    QStringList shownChannels;
    // Cells 0, 2 and 3 are gathered for comparison with the JSON, while cell 1 must be the rate
    // 1/step; for example, a step of 0.001 s shows as "1000 Hz".
    for (const QString& row : rowsOf(window.findChild<QTreeWidget*>(QStringLiteral("channels")), 4)) {
        const QStringList cells = row.split(QLatin1Char('|'));
        shownChannels << cells[0] + QLatin1Char('|') + cells[2] + QLatin1Char('|') + cells[3];
        // Every row of the recording takes a record of each channel.
        QCOMPARE(cells[1], shortest(1.0 / info[QLatin1String("time_base")][QLatin1String("step")].toDouble()) +
                               QStringLiteral(" Hz"));
    }
    QCOMPARE(shownChannels, channels);

    QStringList columns;
    for (const QJsonValue column : info[QLatin1String("columns")].toArray())
        columns << QString::number(column[QLatin1String("number")].toInt()) + QLatin1Char('|') +
                       column[QLatin1String("name")].toString() + QLatin1Char('|') +
                       column[QLatin1String("format")].toString() + QLatin1Char('|') +
                       column[QLatin1String("source")].toString();
    // The columns table must list number, name, format and source in vxconvert's order.
    QCOMPARE(rowsOf(window.findChild<QTreeWidget*>(QStringLiteral("columns")), 4), columns);
    // Windows line ends in the JSON header text become "\n", which is what the plain text edit
    // returns.
    QCOMPARE(window.findChild<QPlainTextEdit*>(QStringLiteral("headerText"))->toPlainText(),
             info[QLatin1String("header_text")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // The plot has the whole recording.
    QCOMPARE(window.firstRow(), quint64(0));
    // The stop row is one past the last, so the whole recording spans 0 up to the row count.
    QCOMPARE(window.stopRow(), quint64(info[QLatin1String("rows")].toInteger()));
}

// One row of a million reaches the top of the plot: the bins keep every maximum.
void VXInspectorWindowTest::aSpikeOfOneRowShowsAmongAMillion() {
    const QString description = work->filePath(QStringLiteral("spike.desc"));
    QFile text(description);
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The description is for vxgen's describe command and has one data line per row: -1 and 1
    // alternate, except row 654321, which is 1000.
    text.write(
        "version 3\ntime_step 0.001\nrecord <f64\nchannel 0 0 *1\noutput {t:.3f},{ch0[0]}\n"
        "text % Time, Level\nchunk_bytes 65536\n");
    for (int i = 0; i < 1000000; ++i)
        text.write(i == 654321 ? "data 0 1000\n" : (i % 2 ? "data 0 1\n" : "data 0 -1\n"));
    text.close();
    const QString recording = work->filePath(QStringLiteral("spike.vx"));
    QCOMPARE(runVxgen({QStringLiteral("describe"), description, recording}), QString());

    VXInspectorWindow window(recording);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1000, 600);
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(window.stopRow(), quint64(1000000), generous);
    // At first only column 1, the Level in the output line, is ticked.
    QCOMPARE(window.tickedColumns(), std::vector<std::size_t>{1});
    const QImage image = window.plot()->grab().toImage();
    const QColor line(0x00, 0x72, 0xB2);
    // The band of the -1 and 1 rows lies along the bottom; only the spike's bin reaches the top
    // fifth, in a line a pixel or two wide.
    // Below the legend, which has a swatch of the line's colour.
    const QImage top = image.copy(0, 80, image.width(), image.height() / 5);
    QList<int> spikeColumns;
    // Each pixel column of the strip holding any line-coloured pixel is recorded; the first and
    // last of these may lie at most 2 apart.
    for (int x = 0; x < top.width(); ++x)
        if (pixelsOf(top.copy(x, 0, 1, top.height()), line) > 0) spikeColumns << x;
    QVERIFY2(!spikeColumns.isEmpty() && spikeColumns.back() - spikeColumns.front() <= 2,
             qPrintable(QString::number(spikeColumns.size())));
    // More than 400 line pixels in the whole image show that the band of -1 and 1 rows was drawn
    // too, not only the spike.
    QVERIFY(pixelsOf(image, line) > 400);
    // The readout at the spike tells its time and value.
    bool found = false;
    // Every x is tried because the spike's bin lies wherever the plot puts row 654321; its readout
    // gives the bin's lowest and highest level.
    for (int x = 0; x < image.width() && !found; ++x)
        found = window.plot()->readout(x).contains(QStringLiteral("Level: -1 to 1000"));
    QVERIFY(found);
}

void VXInspectorWindowTest::aDragAndTheWheelReadARangeAgain_data() {
    QTest::addColumn<bool>("drag");
    QTest::newRow("drag") << true;
    QTest::newRow("wheel") << false;
}

// A zoom reads its rows again, at one row per bin once they are few enough.
void VXInspectorWindowTest::aDragAndTheWheelReadARangeAgain() {
    QFETCH(bool, drag);
    const QString recording = work->filePath(QStringLiteral("big.vx"));
    // 100000 synthetic records are enough for a zoom to need a fresh reading.
    QCOMPARE(runVxgen({QStringLiteral("synth"), QStringLiteral("--records"), QStringLiteral("100000"), recording}),
             QString());
    VXInspectorWindow window(recording);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1000, 600);
    window.show();
    // The first reading must cover all rows before the zoom, so that rowAt's scale holds.
    QTRY_COMPARE_WITH_TIMEOUT(window.stopRow(), quint64(100000), generous);
    VXPlotView* plot = window.plot();
    const QPoint middle(plot->width() / 2, plot->height() / 2);
    // Rows lie evenly across the plot area, where the readout has something to say.
    int left = 0, right = plot->width() - 1;
    while (plot->readout(left).isEmpty()) ++left;
    while (plot->readout(right).isEmpty()) --right;
    // Maps an x pixel to a row linearly between the plot area's edges; with left 50 and right 950,
    // x 500 gives row 50000.
    const auto rowAt = [&](int x) { return 100000.0 * (x - left) / (right - left); };
    if (drag) {
        // The drag spans 200 pixels centred on the middle, so the expected range runs from the row
        // at 100 px left of the middle to the row at 100 px right of it.
        QTest::mousePress(plot, Qt::LeftButton, {}, middle - QPoint(100, 0));
        QTest::mouseMove(plot, middle + QPoint(100, 0));
        QTest::mouseRelease(plot, Qt::LeftButton, {}, middle + QPoint(100, 0));
    } else {
        // An angle delta of 360 is three notches of 120, sent with no button or modifier and not
        // inverted.
        QWheelEvent wheel(middle, plot->mapToGlobal(middle), {}, QPoint(0, 360), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(plot, &wheel);
    }
    // The zoom must start a new reading at once, which is checked before waiting for it to end.
    QVERIFY(window.reading());
    QVERIFY(readingEnds(window));
    const quint64 first = window.firstRow();
    const quint64 stop = window.stopRow();
    // The rows dragged across; or an eighth of them after three notches, the row under the cursor
    // staying where it was. To a bin or two of the whole plot's.
    const double share = rowAt(middle.x()) / 100000.0;
    // The cursor's row keeps its share of the range; with the cursor at row 50000 the share is
    // 0.5, so the first row is 50000 − 0.5 × 12500 = 43750 and the stop row is 56250.
    const double expectedFirst = drag ? rowAt(middle.x() - 100) : rowAt(middle.x()) - share * 100000.0 / 8;
    const double expectedStop = drag ? rowAt(middle.x() + 100) : expectedFirst + 100000.0 / 8;
    const QString range =
        QStringLiteral("%1 to %2 for %3 to %4").arg(first).arg(stop).arg(expectedFirst).arg(expectedStop);
    // On failure, range shows the actual and the expected rows side by side.
    QVERIFY2(std::abs(double(first) - expectedFirst) < 600, qPrintable(range));
    QVERIFY2(std::abs(double(stop) - expectedStop) < 600, qPrintable(range));
}

void VXInspectorWindowTest::theFilterHidesColumnsAndTicksDriveThePlot() {
    // This example has 250 rows and the six columns listed below.
    VXInspectorWindow window(QStringLiteral(VX_EXAMPLES_DIR "/logger_v4.vx"));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.stopRow() == 250, generous);
    auto* list = window.findChild<QListWidget*>();
    // Record, Absolute time, Supply, Load, Reference, Flags; the time is not ticked at first.
    QCOMPARE(window.tickedColumns(), (std::vector<std::size_t>{0, 2}));
    // Each case pairs a filter with which of the six list items it hides.
    struct Case {
        const char* filter;
        QList<bool> hidden;
    };
    // Matching ignores case and finds the filter anywhere in the name: "LOAD" leaves only Load,
    // "re" leaves Record and Reference, an empty filter shows all and "none such" hides all.
    const Case cases[] = {
        {"", {false, false, false, false, false, false}},
        {"LOAD", {true, true, true, false, true, true}},
        {"re", {false, true, true, true, false, true}},
        {"none such", {true, true, true, true, true, true}},
    };
    // Each filter replaces the previous one on the same window.
    for (const Case& c : cases) {
        window.setFilter(QString::fromUtf8(c.filter));
        QList<bool> hidden;
        for (int i = 0; i < list->count(); ++i) hidden << list->item(i)->isHidden();
        QCOMPARE(hidden, c.hidden);
    }
    // Unticking Record and ticking Flags leaves columns 2 and 5, in ascending order; the readout
    // then names Flags and no longer names Record.
    window.setTicked(0, false);
    window.setTicked(5, true);
    QCOMPARE(window.tickedColumns(), (std::vector<std::size_t>{2, 5}));
    QVERIFY(window.plot()->readout(window.plot()->width() / 2).contains(QStringLiteral("Flags: ")));
    QVERIFY(!window.plot()->readout(window.plot()->width() / 2).contains(QStringLiteral("Record: ")));
    window.setTicked(2, false);
    window.setTicked(5, false);
    // Nothing ticked, nothing to convert.
    QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("convertSelection"))->isEnabled());
    // With nothing ticked, the readout still starts with the time.
    QVERIFY(window.plot()->readout(window.plot()->width() / 2).startsWith(QStringLiteral("Time")));
}

void VXInspectorWindowTest::cancelStopsTheReading() {
    const QString recording = work->filePath(QStringLiteral("large.vx"));
    // Three million records keep the reading going long enough to cancel it partway.
    QCOMPARE(runVxgen({QStringLiteral("synth"), QStringLiteral("--records"), QStringLiteral("3000000"), recording}),
             QString());
    VXInspectorWindow window(recording);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    // Waiting for the reading to start makes the cancel stop a reading that is under way.
    QTRY_VERIFY_WITH_TIMEOUT(window.reading(), generous);
    window.cancelReading();
    QVERIFY(readingEnds(window));
    QCOMPARE(label(window, "rows"), QString());  // no survey of a part
    // Nothing of the partial reading is kept, so the stop row stays at 0.
    QCOMPARE(window.stopRow(), quint64(0));
}

void VXInspectorWindowTest::theSelectionConvertsAsVxconvertDoes_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<quint64>("first");
    QTest::addColumn<quint64>("stop");
    // ticked holds zero-based column indices, and first and stop give a range that includes first
    // and excludes stop.
    QTest::addColumn<QList<int>>("ticked");
    QTest::newRow("csv, a range") << int(DEVezoVerurizurFormatCSV) << "csv" << quint64(40) << quint64(97)
                                  << QList<int>{1, 3};
    QTest::newRow("csv, to the end") << int(DEVezoVerurizurFormatCSV) << "csv" << quint64(200) << quint64(250)
                                     << QList<int>{5};
    QTest::newRow("npy, a range") << int(DEVezoVerurizurFormatNumPy) << "npy" << quint64(3) << quint64(120)
                                  << QList<int>{0, 2, 4};
}

// The ticked columns of the range shown, converted from the window, are vxconvert's own bytes for
// the same --columns and --slice.
void VXInspectorWindowTest::theSelectionConvertsAsVxconvertDoes() {
    QFETCH(int, format);
    QFETCH(QString, extension);
    QFETCH(quint64, first);
    QFETCH(quint64, stop);
    QFETCH(QList<int>, ticked);
    const QString recording = work->filePath(QStringLiteral("logger.vx"));
    // The copy sits in the test's directory, where the window's conversion is then read from as
    // logger with the case's extension.
    QVERIFY(QFile::copy(QStringLiteral(VX_EXAMPLES_DIR "/logger_v4.vx"), recording));

    QTimer pump;
    // Drains the shared main-thread queue every 10 ms while the test's event loop runs, so that
    // work posted to it gets done.
    connect(&pump, &QTimer::timeout, [] { vx::main_thread_queue::shared().drain(); });
    pump.start(10);
    VXConverterWindow window;
    window.show();
    // The format is set on the converter window before the inspector opens, and the inspector's
    // conversion uses it.
    window.handleFormatChange(DEVezoVerurizurFormat(format));
    VXInspectorWindow* inspector = window.inspect(recording);
    QTRY_VERIFY_WITH_TIMEOUT(inspector->stopRow() == 250, generous);
    // Exactly the case's columns among the six are ticked, and the rest are unticked.
    for (std::size_t c = 0; c < 6; ++c) inspector->setTicked(c, ticked.contains(int(c)));
    // showRows reads the range again, and the reading is waited for before checking that both ends
    // are kept exactly.
    inspector->showRows(first, stop);
    QVERIFY(readingEnds(*inspector));
    QCOMPARE(inspector->firstRow(), first);
    QCOMPARE(inspector->stopRow(), stop);
    auto* convert = inspector->findChild<QPushButton*>(QStringLiteral("convertSelection"));
    QVERIFY(convert->isEnabled());
    convert->click();

    auto* results = window.findChild<VXConverterResultsView*>();
    // A single result row must settle and end up Converted.
    QTRY_VERIFY_WITH_TIMEOUT(results->rows() == 1 && results->settled(0), generous);
    QCOMPARE(results->state(0), VXConverterResultsView::Converted);

    QStringList numbers;
    // vxconvert counts columns from 1, so ticked {1, 3} becomes "--columns 2,4", and the range 40
    // to 97 becomes "--slice 40:97".
    for (const int c : ticked) numbers << QString::number(c + 1);
    const QString expected = work->filePath(QStringLiteral("expected.") + extension);
    QCOMPARE(
        QProcess::execute(QStringLiteral(VXCONVERT_EXE),
                          {QStringLiteral("-q"), QStringLiteral("-f"), extension, QStringLiteral("--columns"),
                           numbers.join(QLatin1Char(',')), QStringLiteral("--slice"),
                           QStringLiteral("%1:%2").arg(first).arg(stop), QStringLiteral("-o"), expected, recording}),
        0);
    QFile ours(work->filePath(QStringLiteral("logger.") + extension));
    QFile theirs(expected);
    QVERIFY(ours.open(QIODevice::ReadOnly));
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    const QByteArray bytes = ours.readAll();
    // More than 100 bytes are required so that two empty or nearly empty files cannot pass the
    // comparison.
    QVERIFY(bytes.size() > 100);
    QCOMPARE(bytes, theirs.readAll());
}

QTEST_MAIN(VXInspectorWindowTest)
#include "VXInspectorWindow_test.moc"
