/*
 * Tests two functions that turn a converter batch result into what the window reports.
 * failureCauses maps the error code and failure text, together with the state of the inputs'
 * folders and of the reported outputs on disk, either to a set of FileConversionError flags or to
 * no message at all. failureDetails prefixes the failure text with the failed input's file name.
 * Each causes row builds real folders with chosen permissions inside a temporary directory, plus
 * real or absent output files, so the checks run against the file system. Folder permissions are
 * restored before the temporary directory removes itself.
 */
#include "vx_converter_window/VXConverterFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// Stands for an empty optional in the flags column; causes checks for it before any flags are
// compared.
constexpr int noMessage = -1;
// Short aliases keep the table rows readable, and they are combined with | into the expected flag
// set.
constexpr int permission = VXConverterWindow::FileConversionErrorNoPermission;
constexpr int folder = VXConverterWindow::FileConversionErrorInvalidOutputFolder;
constexpr int drive = VXConverterWindow::FileConversionErrorDriveFull;
constexpr int corrupted = VXConverterWindow::FileConversionErrorInputCorrupted;
constexpr int unreadable = VXConverterWindow::FileConversionErrorInputUnreadable;

// The folders of the inputs: "w" writable, "r" read-only, "-" missing.
QList<QString> inputsIn(const QTemporaryDir& work, const QString& folders) {
    // Each character gives one input path fN/run.vx, N being its position; only the folder is
    // created, never the file itself.
    QList<QString> inputs;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        if (folders[i] != QLatin1Char('-')) {
            // The folder is created first, and its permissions, which are set for the owner only,
            // are applied afterwards.
            QDir(work.path()).mkdir(name);
            // Read and execute stay set in both cases so the folder can still be listed and
            // entered; only write differs.
            const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
            QFile::setPermissions(work.filePath(name),
                                  folders[i] == QLatin1Char('w') ? readable | QFileDevice::WriteOwner : readable);
        }
        // A missing folder still gets a path, so the input list is always as long as the folders
        // string.
        inputs << work.filePath(name + QStringLiteral("/run.vx"));
    }
    return inputs;
}

}  // namespace

class VXConverterFailureTest : public QObject {
    Q_OBJECT

private slots:
    void causes_data();
    void causes();
    void details_data();
    void details();
};

// clang-format off
void VXConverterFailureTest::causes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("failure");      // the result's text
    QTest::addColumn<QString>("folders");      // of the inputs, as inputsIn takes them
    QTest::addColumn<QStringList>("outputs");  // reported; a name starting with "gone" is absent
    QTest::addColumn<int>("flags");

    // The same open-failure text appears in several rows, and its expected flag stays unreadable
    // whatever the folder allows.
    const QString openFailure = "1: Failed to open input file (2: No such file or directory)";
    const QString noOutput = "3: Failed to create output file (28: No space left on device)";
    // All three output-side causes at once, used where the folders give no way to narrow them
    // down.
    const int everyOutputCause = permission | folder | drive;

    // Success gives no message as long as every reported output exists, even when the folder is
    // read-only.
    QTest::newRow("success") << 0 << "" << "w" << QStringList{"a.csv"} << noMessage;
    QTest::newRow("success of nothing") << 0 << "" << "" << QStringList{} << noMessage;
    QTest::newRow("success, read-only folder") << 0 << "" << "r" << QStringList{"a.csv"} << noMessage;
    // After success, a reported output that is absent yields folder and drive, but not permission.
    QTest::newRow("success, an output missing") << 0 << "" << "w" << QStringList{"a.csv", "gone.csv"} << (folder | drive);
    // Cancellation gives no message even though the input's folder is missing.
    QTest::newRow("cancelled, folder missing") << 12 << "12: Cancelled" << "-" << QStringList{} << noMessage;

    // The input's side: the input's item alone, whatever the folders allow.
    QTest::newRow("1 opening the input") << 1 << openFailure << "-" << QStringList{} << unreadable;
    // The same text with a writable folder still gives unreadable, so for this failure the folders
    // do not matter.
    QTest::newRow("1 opening the input, writable folder") << 1 << openFailure << "w" << QStringList{} << unreadable;
    QTest::newRow("2 header cut") << 2 << "2: Unexpected end of file while reading" << "w" << QStringList{} << corrupted;
    // Code 3 with a reading text counts on the input side, while code 3 with the output texts
    // below counts on the output side, so the text decides.
    QTest::newRow("3 reading the input") << 3 << "3: Unknown error reading file" << "r" << QStringList{} << unreadable;
    QTest::newRow("5 unknown version") << 5 << "5: Unsupported file version" << "w" << QStringList{} << corrupted;
    QTest::newRow("6 not a recording") << 6 << "6: Unrecognised file format" << "r" << QStringList{} << corrupted;
    QTest::newRow("7 record specification") << 7 << "7: Bad record specification" << "-" << QStringList{} << corrupted;
    QTest::newRow("8 record size") << 8 << "8: Bad record size" << "w" << QStringList{} << corrupted;
    QTest::newRow("9 processing specification") << 9 << "9: Bad processing specification" << "w" << QStringList{}
                                                << corrupted;
    QTest::newRow("10 output specification") << 10 << "10: Bad output specification" << "w" << QStringList{}
                                             << corrupted;
    QTest::newRow("11 unlisted channel") << 11 << "11: Found chunk for unexpected channel" << "w" << QStringList{}
                                         << corrupted;

    // The output's side: every cause writing can have, or permission alone for a folder that refuses.
    QTest::newRow("1 printing the rows") << 1 << "1: fprintf error (28: No space left on device)" << "w"
                                         << QStringList{} << everyOutputCause;
    QTest::newRow("1 output refused") << 1 << "1: Not converted: its output would replace a.vx" << "w"
                                      << QStringList{} << everyOutputCause;
    // With no inputs there are no folders to inspect, and every output cause is reported.
    QTest::newRow("1 unknown format, no inputs") << 1 << "1: Unknown output format" << "" << QStringList{}
                                                 << everyOutputCause;
    QTest::newRow("3 writing, writable folders") << 3 << noOutput << "ww" << QStringList{} << everyOutputCause;
    // One read-only folder among the inputs narrows the causes to permission alone.
    QTest::newRow("3 writing, a read-only folder") << 3 << noOutput << "wr" << QStringList{} << permission;
    // A reported output that is missing still leaves every output cause.
    QTest::newRow("3 writing, an output missing") << 3 << noOutput << "w" << QStringList{"gone.csv"}
                                                  << everyOutputCause;
    // The text names output opening, although it ends with the reading message, and it is counted
    // on the output side.
    QTest::newRow("3 reading named in another text") << 3 << "3: Failed to open output file: Unknown error reading file"
                                                     << "w" << QStringList{} << everyOutputCause;
    // A staging-file failure in a read-only folder gives permission alone.
    QTest::newRow("4 staging file") << 4 << "4: Failed to open temporary file" << "r" << QStringList{} << permission;
}
// clang-format on

void VXConverterFailureTest::causes() {
    QFETCH(int, code);
    QFETCH(QString, failure);
    QFETCH(QString, folders);
    QFETCH(QStringList, outputs);
    QFETCH(int, flags);

    // Root writes into read-only folders anyway, so these rows would not see the refusal they
    // depend on.
    if (::geteuid() == 0 && folders.contains(QLatin1Char('r')))
        QSKIP("root writes into a read-only folder all the same");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QList<QString> inputs = inputsIn(work, folders);
    // The result is filled in as the converter reports it: the code, the failure text and the
    // output paths.
    vxfr::batch_result result;
    // Casts the row's plain integer to the error enumeration.
    result.code = vxfr::error(code);
    result.failure = failure.toStdString();
    for (const QString& name : outputs) {
        // Outputs whose names start with "gone" are listed in the result but never created, so
        // failureCauses finds them absent.
        if (!name.startsWith(QStringLiteral("gone"))) {
            QFile file(work.filePath(name));
            // Opening for writing creates an empty file, which is enough for it to exist.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        result.outputs.emplace_back(work.filePath(name).toStdString());
    }

    // Called while the folder permissions still apply, before they are restored below.
    const std::optional<VXConverterWindow::FileConversionErrorFlags> causes = failureCauses(result, inputs);
    // Restores full owner rights before any comparison can return early, so QTemporaryDir can
    // remove read-only folders and their contents.
    for (qsizetype i = 0; i < folders.size(); ++i)
        QFile::setPermissions(work.filePath(QStringLiteral("f%1").arg(i)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // An empty optional is expected exactly when the row says noMessage.
    QCOMPARE(causes.has_value(), flags != noMessage);
    // Compares the whole flag set as an integer, so one extra or one missing flag fails.
    if (causes) QCOMPARE(causes->toInt(), flags);
}

// Rows pair a failure text and a failed input path with the expected details string.
void VXConverterFailureTest::details_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("failedInput");
    QTest::addColumn<QString>("details");

    // An empty failure gives empty details, even when an input is named.
    QTest::newRow("no failure") << ""
                                << ""
                                << "";
    QTest::newRow("no failure, an input named") << ""
                                                << "/data/a.vx"
                                                << "";
    QTest::newRow("failure of the batch") << "1: Unknown output format"
                                          << ""
                                          << "1: Unknown output format";
    // Only the part after the last separator is kept, spaces in folder names included, followed by
    // a colon and a space.
    QTest::newRow("the recording's name, not its path") << "2: Unexpected end of file while reading"
                                                        << "/data/day 1/logger.vx"
                                                        << "logger.vx: 2: Unexpected end of file while reading";
    // A non-ASCII name must survive the round trip through std::string, and the upper-case
    // extension is kept as it is.
    QTest::newRow("a name beyond ASCII") << "7: Bad record specification"
                                         << "/data/m\u00e4rz.VX"
                                         << "m\u00e4rz.VX: 7: Bad record specification";
}

void VXConverterFailureTest::details() {
    QFETCH(QString, failure);
    QFETCH(QString, failedInput);
    QFETCH(QString, details);

    vxfr::batch_result result;
    // The code is the same for every row, so the details depend only on the failure text and the
    // failed input.
    result.code = vxfr::error::end_of_file;
    result.failure = failure.toStdString();
    result.failed_input = failedInput.toStdString();
    QCOMPARE(failureDetails(result), details);
}

// Only a QCoreApplication is created, since the functions under test build no widgets.
QTEST_GUILESS_MAIN(VXConverterFailureTest)
#include "VXConverterFailure_test.moc"
