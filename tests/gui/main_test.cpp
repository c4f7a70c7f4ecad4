// The shipped executable, started as a user or a file manager starts it, drawn off screen. A
// small plugin loaded into it (dialog_watcher_plugin.cpp) reports its window and dialogs on
// standard error and closes its window when standard input ends.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int generous = 20000;  // ms; the machine may be busy building
const QString sample = QStringLiteral(VX_EXAMPLES_DIR "/bench_supply_v1.vx");
const QByteArray windowShown = "vxdialogwatcher: window: Varden Instruments File Converter";

// One run of the application, with settings of its own; ended and reaped whatever happens.
class Converter {
public:
    explicit Converter(const QString& home, const QStringList& arguments, const QByteArray& locale = "C",
                       const QString& workingDirectory = QString()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Off screen unless the test runs on a display of its own (Xvfb), where the window is real.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           qEnvironmentVariable("VX_CONVERTER_PLATFORM", QStringLiteral("offscreen")));
        environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(VX_WATCHER_PLUGIN_DIR));
        environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("vxdialogwatcher"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingDirectory);
        process.start(QStringLiteral(VX_CONVERTER_EXE), arguments);
    }
    ~Converter() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Everything written to standard error so far.
    QByteArray errors() {
        stderrText += process.readAllStandardError();
        return stderrText;
    }
    bool running() const { return process.state() == QProcess::Running; }
    // Closes the window the way a user would; false if it did not end within the time allowed.
    bool closeWindow() {
        process.closeWriteChannel();
        return process.waitForFinished(generous);
    }

    QProcess process;

private:
    QByteArray stderrText;
};

// The rows of the last complete answer to "list" on the watcher's standard input.
QByteArrayList lastListing(const QByteArray& said) {
    const QByteArray end = "vxdialogwatcher: rows end: \n";
    const qsizetype last = said.lastIndexOf(end);
    if (last < 0) return {};
    const qsizetype previous = said.lastIndexOf(end, last - 1);
    const qsizetype from = previous < 0 ? 0 : previous + end.size();
    QByteArrayList rows;
    for (const QByteArray& line : said.mid(from, last - from).split('\n')) {
        if (line.startsWith("vxdialogwatcher: row: ")) rows << line.mid(22);
    }
    return rows;
}

void copySample(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(QFile::copy(sample, path));
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recording whose columns print with widths and signs: the writer formats those with printf,
// which follows the C library's locale.
void makePrintfRecording(const QString& path) {
    QFile description(QStringLiteral(VX_EXAMPLES_DIR "/bench_supply_v1.desc"));
    QVERIFY(description.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList lines = QString::fromUtf8(description.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("output ")))
            line = QStringLiteral("output {t:+9.4f},{ch1[0]:08.4f},{ch1[1]:-8.3f},{ch3[0]:+.2e}");
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString changed = path + QStringLiteral(".desc");
    QFile out(changed);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    out.close();
    QCOMPARE(QProcess::execute(QStringLiteral(VX_VXGEN_EXE), {QStringLiteral("describe"), changed, path}), 0);
}

}  // namespace

class MainTest : public QObject {
    Q_OBJECT

private slots:
    void convertsTheArguments_data();
    void convertsTheArguments();
    void secondStart_data();
    void secondStart();
    void secondStartHandsAFolderToTheList();
    void outputIndependentOfLocale();
};

void MainTest::convertsTheArguments_data() {
    QTest::addColumn<QStringList>("arguments");  // relative to a folder holding the recordings below
    QTest::addColumn<QStringList>("converted");
    QTest::addColumn<QStringList>("untouched");
    QTest::addColumn<QByteArray>("dialog");  // what the one dialog said; empty: none

    // run.vx  other.vx  notes.txt  nested/a/deep.vx  nested/LOUD.VX  nested/.hidden.vx
    QTest::newRow("recording") << QStringList{"run.vx"} << QStringList{"run.csv"}
                               << QStringList{"other.csv", "nested/a/deep.csv"} << QByteArray();
    QTest::newRow("folder, walked to the bottom")
        << QStringList{"nested"} << QStringList{"nested/a/deep.csv", "nested/LOUD.csv"}
        << QStringList{"nested/.hidden.csv", "run.csv"} << QByteArray();
    // Open With on several files passes them all.
    QTest::newRow("every argument") << QStringList{"run.vx", "nested/LOUD.VX", "other.vx"}
                                    << QStringList{"run.csv", "nested/LOUD.csv", "other.csv"}
                                    << QStringList{"nested/a/deep.csv"} << QByteArray();
    QTest::newRow("not a recording") << QStringList{"notes.txt"} << QStringList{} << QStringList{"notes.csv"}
                                     << QByteArray("Unsupported input file type | Unsupported input file type: txt");
}

void MainTest::convertsTheArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, converted);
    QFETCH(QStringList, untouched);
    QFETCH(QByteArray, dialog);

    QTemporaryDir home;
    const QDir root(home.path());
    for (const char* name : {"run.vx", "other.vx", "nested/a/deep.vx", "nested/LOUD.VX", "nested/.hidden.vx"})
        copySample(root.filePath(QLatin1String(name)));
    QFile notes(root.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();

    QStringList paths;
    for (const QString& argument : arguments) paths << root.filePath(argument);
    Converter converter(home.path(), paths);

    QTRY_VERIFY_WITH_TIMEOUT(converter.errors().contains(windowShown), generous);
    for (const QString& output : converted)
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(root.filePath(output)).size() > 0, qPrintable(output), generous);
    if (!dialog.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(converter.errors().contains("vxdialogwatcher: dialog: " + dialog), generous);

    QTest::qWait(300);
    QVERIFY2(converter.running(), converter.errors().constData());
    QVERIFY2(converter.closeWindow(), "the window did not close");
    QCOMPARE(converter.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(converter.process.exitCode(), 0);

    for (const QString& output : untouched) QVERIFY2(!QFileInfo::exists(root.filePath(output)), qPrintable(output));
    QCOMPARE(converter.errors().count("vxdialogwatcher: dialog:"), qsizetype(dialog.isEmpty() ? 0 : 1));
    const QStringList leftovers = QDir(root).entryList({QStringLiteral("*-temp-*")}, QDir::Files);
    QCOMPARE(leftovers, QStringList{});
}

// A second start while the first runs: with paths, the running window converts them and the
// second leaves without a word; without, it says why it leaves. Either way it ends with 0.
void MainTest::secondStart_data() {
    QTest::addColumn<QStringList>("arguments");  // relative ones to the second start's own folder
    QTest::addColumn<QStringList>("converted");  // by the first instance
    QTest::addColumn<QByteArray>("dialog");      // the second start's; empty: none

    QTest::newRow("no paths") << QStringList{} << QStringList{}
                              << QByteArray("VX File Converter | Another VX File Converter instance is running.");
    QTest::newRow("paths, one relative") << QStringList{"here/run.vx", "ABSOLUTE/there/other.vx"}
                                         << QStringList{"here/run.csv", "there/other.csv"} << QByteArray();
}

void MainTest::secondStart() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, converted);
    QFETCH(QByteArray, dialog);

    QTemporaryDir home;
    const QDir root(home.path());
    copySample(root.filePath(QStringLiteral("here/run.vx")));
    copySample(root.filePath(QStringLiteral("there/other.vx")));
    Converter first(home.path(), {});
    QTRY_VERIFY_WITH_TIMEOUT(first.errors().contains(windowShown), generous);

    QStringList paths;
    for (const QString& argument : arguments)
        paths << (argument.startsWith(QLatin1String("ABSOLUTE/")) ? root.filePath(argument.mid(9)) : argument);
    Converter second(home.path(), paths, "C", home.path());
    QVERIFY(second.process.waitForFinished(generous));
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    const QByteArray said = second.errors();
    QVERIFY(!said.contains("vxdialogwatcher: window:"));
    if (dialog.isEmpty())
        QVERIFY2(!said.contains("vxdialogwatcher: dialog:"), said.constData());
    else
        QVERIFY2(said.contains("vxdialogwatcher: dialog: " + dialog), said.constData());

    for (const QString& output : converted)
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(root.filePath(output)).size() > 0, qPrintable(output), generous);
    QTest::qWait(300);
    if (converted.isEmpty())
        QCOMPARE(QDir(root.filePath(QStringLiteral("here"))).entryList({QStringLiteral("*.csv")}), QStringList{});
    QVERIFY2(!first.errors().contains("vxdialogwatcher: dialog:"), first.errors().constData());

    QVERIFY(first.running());
    QVERIFY(first.closeWindow());
    QCOMPARE(first.process.exitCode(), 0);

    // The guard went with the first instance: the next start runs.
    Converter third(home.path(), {root.filePath(QStringLiteral("here/run.vx"))});
    QTRY_VERIFY_WITH_TIMEOUT(third.errors().contains(windowShown), generous);
    QTest::qWait(300);
    QVERIFY(third.closeWindow());
}

// A folder given to a second start converts in the running window, and its list names each
// recording with what became of it.
void MainTest::secondStartHandsAFolderToTheList() {
    QTemporaryDir home;
    const QDir root(home.path());
    copySample(root.filePath(QStringLiteral("campaign/day1/run.vx")));
    copySample(root.filePath(QStringLiteral("campaign/day2/run.vx")));
    Converter first(home.path(), {});
    QTRY_VERIFY_WITH_TIMEOUT(first.errors().contains(windowShown), generous);

    Converter second(home.path(), {root.filePath(QStringLiteral("campaign"))});
    QVERIFY(second.process.waitForFinished(generous));
    QCOMPARE(second.process.exitCode(), 0);
    for (const char* output : {"campaign/day1/run.csv", "campaign/day2/run.csv"})
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(root.filePath(QString::fromLatin1(output))).size() > 0, output, generous);

    // Asked until both rows have settled: the list follows the batch through the main loop.
    const QByteArrayList settled{"Converted | run.vx | run.csv, 300 rows", "Converted | run.vx | run.csv, 300 rows"};
    QByteArrayList rows;
    QElapsedTimer waited;
    waited.start();
    do {
        first.process.write("list\n");
        QTest::qWait(200);
        rows = lastListing(first.errors());
    } while (rows != settled && waited.elapsed() < generous);
    QCOMPARE(rows, settled);
    QVERIFY2(!first.errors().contains("vxdialogwatcher: dialog:"), first.errors().constData());
    QVERIFY(first.closeWindow());
    QCOMPARE(first.process.exitCode(), 0);
}

// In a decimal-comma locale every number printed through printf would read "+0,0100" if the C
// library followed the user's locale; the converter keeps its numbers in the C locale whatever
// the user's is.
void MainTest::outputIndependentOfLocale() {
    char printed[32];
    QVERIFY2(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), "no de_DE.UTF-8 locale: scripts/bootstrap generates it");
    std::snprintf(printed, sizeof printed, "%.4f", 0.5);
    std::setlocale(LC_NUMERIC, "C");
    QCOMPARE(QByteArray(printed), QByteArray("0,5000"));

    QTemporaryDir home;
    const QDir root(home.path());
    QByteArray csv[2];
    const QByteArray locales[2] = {"C", "de_DE.UTF-8"};
    for (int i = 0; i < 2; ++i) {
        const QString recording = root.filePath(QStringLiteral("%1/run.vx").arg(i));
        makePrintfRecording(recording);
        if (QTest::currentTestFailed()) return;
        Converter converter(home.path(), {recording}, locales[i]);
        const QString output = root.filePath(QStringLiteral("%1/run.csv").arg(i));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(output).size() > 0, generous);
        QTest::qWait(300);
        QVERIFY(converter.closeWindow());
        csv[i] = contents(output);
    }
    QVERIFY2(csv[0].contains("  +0.0100, 012.0040, 1.520   , +2.51e+01\r\n"), csv[0].left(400).constData());
    QCOMPARE(csv[1], csv[0]);
}

QTEST_GUILESS_MAIN(MainTest)
#include "main_test.moc"
