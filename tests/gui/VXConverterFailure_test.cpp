#include "vx_converter_window/VXConverterFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

constexpr int noMessage = -1;
constexpr int permission = VXConverterWindow::FileConversionErrorNoPermission;
constexpr int folder = VXConverterWindow::FileConversionErrorInvalidOutputFolder;
constexpr int drive = VXConverterWindow::FileConversionErrorDriveFull;
constexpr int corrupted = VXConverterWindow::FileConversionErrorInputCorrupted;

// The folders of the inputs: "w" writable, "r" read-only, "-" missing.
QList<QString> inputsIn(const QTemporaryDir& work, const QString& folders) {
    QList<QString> inputs;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        if (folders[i] != QLatin1Char('-')) {
            QDir(work.path()).mkdir(name);
            const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner;
            QFile::setPermissions(work.filePath(name),
                                  folders[i] == QLatin1Char('w') ? readable | QFileDevice::WriteOwner : readable);
        }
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
    QTest::addColumn<QString>("folders");   // of the inputs, as inputsIn takes them
    QTest::addColumn<QStringList>("outputs");  // reported; a name starting with "gone" is absent
    QTest::addColumn<int>("flags");

    QTest::newRow("success") << 0 << "w" << QStringList{"a.csv"} << noMessage;
    QTest::newRow("success of nothing") << 0 << "" << QStringList{} << noMessage;
    QTest::newRow("success, read-only folder") << 0 << "r" << QStringList{"a.csv"} << noMessage;
    QTest::newRow("success, an output missing") << 0 << "w" << QStringList{"a.csv", "gone.csv"} << (folder | drive);
    QTest::newRow("cancelled, folder missing") << 12 << "-" << QStringList{} << noMessage;
    QTest::newRow("bad record specification, folder missing") << 7 << "-" << QStringList{} << corrupted;
    QTest::newRow("write failure, writable folders") << 3 << "ww" << QStringList{} << (permission | folder | drive);
    QTest::newRow("write failure, a read-only folder") << 3 << "wr" << QStringList{} << permission;
    QTest::newRow("open failure, folder missing") << 1 << "-" << QStringList{} << permission;
    QTest::newRow("truncated input") << 2 << "w" << QStringList{} << (permission | folder | drive);
    QTest::newRow("failure of no inputs") << 1 << "" << QStringList{} << (permission | folder | drive);
    QTest::newRow("failure with an output missing") << 3 << "w" << QStringList{"gone.csv"}
                                                    << (permission | folder | drive);
}
// clang-format on

void VXConverterFailureTest::causes() {
    QFETCH(int, code);
    QFETCH(QString, folders);
    QFETCH(QStringList, outputs);
    QFETCH(int, flags);

    if (::geteuid() == 0 && folders.contains(QLatin1Char('r')))
        QSKIP("root writes into a read-only folder all the same");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QList<QString> inputs = inputsIn(work, folders);
    vx::convert::batch_result result;
    result.code = vxfr::error(code);
    for (const QString& name : outputs) {
        if (!name.startsWith(QStringLiteral("gone"))) {
            QFile file(work.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        result.outputs.emplace_back(work.filePath(name).toStdString());
    }

    const std::optional<VXConverterWindow::FileConversionErrorFlags> causes = failureCauses(result, inputs);
    for (qsizetype i = 0; i < folders.size(); ++i)
        QFile::setPermissions(work.filePath(QStringLiteral("f%1").arg(i)),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(causes.has_value(), flags != noMessage);
    if (causes) QCOMPARE(causes->toInt(), flags);
}

void VXConverterFailureTest::details_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("failedInput");
    QTest::addColumn<QString>("details");

    QTest::newRow("no failure") << ""
                                << ""
                                << "";
    QTest::newRow("no failure, an input named") << ""
                                                << "/data/a.vx"
                                                << "";
    QTest::newRow("failure of the batch") << "1: Unknown output format"
                                          << ""
                                          << "1: Unknown output format";
    QTest::newRow("the recording's name, not its path") << "2: Unexpected end of file while reading"
                                                        << "/data/day 1/logger.vx"
                                                        << "logger.vx: 2: Unexpected end of file while reading";
    QTest::newRow("a name beyond ASCII") << "7: Bad record specification"
                                         << "/data/m\u00e4rz.VX"
                                         << "m\u00e4rz.VX: 7: Bad record specification";
}

void VXConverterFailureTest::details() {
    QFETCH(QString, failure);
    QFETCH(QString, failedInput);
    QFETCH(QString, details);

    vx::convert::batch_result result;
    result.code = vxfr::error::end_of_file;
    result.failure = failure.toStdString();
    result.failed_input = failedInput.toStdString();
    QCOMPARE(failureDetails(result), details);
}

QTEST_GUILESS_MAIN(VXConverterFailureTest)
#include "VXConverterFailure_test.moc"
