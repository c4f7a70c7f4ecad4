#include "support/qt/TNRunGuard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTest>

#include <utility>

namespace {

// Unique per process and test function, so parallel test runs never meet.
QString unique_guard_name(const char* what) {
    return QStringLiteral("vx-run-guard-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

// Starts a holder process and returns what it printed first ("running" or "refused").
QByteArray start_holder(QProcess& holder, const QString& name) {
    holder.start(QStringLiteral(VX_RUN_GUARD_HOLDER), {name});
    if (!holder.waitForStarted(60000)) return "not started";
    while (!holder.canReadLine())
        if (!holder.waitForReadyRead(60000)) return "silent";
    return holder.readLine().trimmed();
}

// Whether a segment exists under `key`, and its size; attaching next to a live holder leaves
// the segment in place.
qsizetype segment_size(const QString& key) {
    QSharedMemory probe(key);
    if (!probe.attach(QSharedMemory::ReadOnly)) return -1;
    return probe.size();
}

// A semaphore outlives a killed process that created it. Taking it over in Create mode makes
// this process its owner, so it is removed when the takeover ends.
class semaphore_reclaim {
public:
    explicit semaphore_reclaim(QString key) : key_(std::move(key)) {}
    ~semaphore_reclaim() { const QSystemSemaphore owner(key_, 1, QSystemSemaphore::Create); }
    semaphore_reclaim(const semaphore_reclaim&) = delete;
    semaphore_reclaim& operator=(const semaphore_reclaim&) = delete;

private:
    QString key_;
};

}  // namespace

class TNRunGuardTest : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void guardsInOneProcess();
    void secondProcessIsRefusedWhileTheFirstRuns();
    void startsAfterTheHolderWasKilled();
};

// Expected digests come from Python's hashlib: sha1((name + suffix).encode("utf-8")).
void TNRunGuardTest::keys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("lockKey");
    QTest::addColumn<QString>("memoryKey");

    QTest::newRow("application") << "devezoverurizur" << "c47de8fe3e854cc7fface8a13d334e871dcdec50"
                                 << "782c8de3d84c9c744c4134f543b354b6759c6ad6";
    QTest::newRow("empty name") << "" << "7d8c5f839bc7eebd0d1e621987b24cffd652aa94"
                                << "7602f165c739153984310134d1819d25040b4531";
    QTest::newRow("one letter") << "x" << "71f7dbea45c399136aabff20f4e735b680969cbb"
                                << "466b69a775e6e4b9f73dd7509840360acb098bec";
    QTest::newRow("UTF-8 name") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f\x65") << "d5267952b6962b062d4982a11003b82c732d8741"
                                << "2aea1c951740849195c28a41714913d4a3becd1f";
}

void TNRunGuardTest::keys() {
    QFETCH(QString, name);
    const TNRunGuard guard(name);
    static const QRegularExpression hex40(QStringLiteral("^[0-9a-f]{40}$"));
    QVERIFY(hex40.match(guard.lockKey()).hasMatch());
    QVERIFY(hex40.match(guard.memoryKey()).hasMatch());
    QVERIFY(guard.lockKey() != guard.memoryKey());
    QTEST(guard.lockKey(), "lockKey");
    QTEST(guard.memoryKey(), "memoryKey");
}

void TNRunGuardTest::guardsInOneProcess() {
    const QString name = unique_guard_name("one-process");
    TNRunGuard first(name);
    QVERIFY(!first.isAnotherRunning());
    QVERIFY(first.tryToRun());
    QCOMPARE(segment_size(first.memoryKey()), qsizetype(8));
    QVERIFY2(!first.isAnotherRunning(), "the holder itself is not another instance");

    {
        TNRunGuard second(name);
        QVERIFY(second.isAnotherRunning());
        QVERIFY(!second.tryToRun());
    }
    QCOMPARE(segment_size(first.memoryKey()), qsizetype(8));  // a refused guard leaves it alone

    TNRunGuard other(unique_guard_name("one-process-other"));
    QVERIFY2(other.tryToRun(), "guards with different names do not see each other");
    other.release();

    first.release();
    QCOMPARE(segment_size(first.memoryKey()), qsizetype(-1));
    TNRunGuard third(name);
    QVERIFY(third.tryToRun());
}

void TNRunGuardTest::secondProcessIsRefusedWhileTheFirstRuns() {
    const QString name = unique_guard_name("two-processes");
    QProcess first;
    QCOMPARE(start_holder(first, name), QByteArray("running"));

    QProcess second;
    QCOMPARE(start_holder(second, name), QByteArray("refused"));
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 3);

    {
        TNRunGuard here(name);
        QVERIFY(here.isAnotherRunning());
        QVERIFY(!here.tryToRun());
    }

    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);

    QProcess third;
    QCOMPARE(start_holder(third, name), QByteArray("running"));
    third.closeWriteChannel();
    QVERIFY(third.waitForFinished(60000));
    QCOMPARE(third.exitCode(), 0);
}

void TNRunGuardTest::startsAfterTheHolderWasKilled() {
    const QString name = unique_guard_name("killed");
    const semaphore_reclaim reclaim(TNRunGuard(name).lockKey());
    QProcess holder;
    QCOMPARE(start_holder(holder, name), QByteArray("running"));
    holder.kill();  // SIGKILL: the holder never detaches
    QVERIFY(holder.waitForFinished(60000));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);

    TNRunGuard next(name);
    QVERIFY(!next.isAnotherRunning());
    QVERIFY(next.tryToRun());
}

QTEST_GUILESS_MAIN(TNRunGuardTest)
#include "TNRunGuard_test.moc"
