/*
 * Tests a per-user single-instance guard: the three keys it derives from a name and a user,
 * refusal of a second guard in the same process, in another process and for the same user,
 * independence between users, and recovery after the holder is killed. Cross-process cases start
 * the holder program whose path VX_RUN_GUARD_HOLDER gives and read the first line it prints; that
 * holder keeps the guard until its standard input closes. Whether a shared memory segment exists
 * under the memory key shows whether a guard currently holds the name.
 */
#include "support/qt/TNRunGuard.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSharedMemory>
#include <QSystemSemaphore>
#include <QTest>

#include <utility>

#include <unistd.h>

namespace {

// Unique per process and test function, so parallel test runs never meet.
QString unique_guard_name(const char* what) {
    // %1 takes the process id and %2 the tag, so pid 4242 and "killed" give
    // "vx-run-guard-test-4242-killed".
    return QStringLiteral("vx-run-guard-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

// Starts a holder process and returns what it printed first ("running" or "refused").
QByteArray start_holder(QProcess& holder, const QString& name) {
    // The name is the holder's only argument; given any other count, the holder prints usage and
    // exits 2 without a line on standard output.
    holder.start(QStringLiteral(VX_RUN_GUARD_HOLDER), {name});
    // The two sentinel texts can never equal "running" or "refused", so a holder that fails to
    // start or stays quiet fails the caller's QCOMPARE with a readable value.
    if (!holder.waitForStarted(60000)) return "not started";
    // A read may deliver part of a line, so waiting continues until a whole line is buffered.
    while (!holder.canReadLine())
        if (!holder.waitForReadyRead(60000)) return "silent";
    // trimmed() drops the newline the holder prints after its word.
    return holder.readLine().trimmed();
}

// Whether a segment exists under `key`, and its size; attaching next to a live holder leaves
// the segment in place.
qsizetype segment_size(const QString& key) {
    QSharedMemory probe(key);
    // -1 stands for "no segment", a value no real size can take.
    if (!probe.attach(QSharedMemory::ReadOnly)) return -1;
    return probe.size();
}

// A semaphore outlives a killed process that created it. Taking it over in Create mode makes
// this process its owner, so it is removed when the takeover ends.
class semaphore_reclaim {
public:
    explicit semaphore_reclaim(QString key) : key_(std::move(key)) {}
    // Running this in the destructor means the leftover semaphore is also reclaimed when a failed
    // QCOMPARE returns early from the test.
    ~semaphore_reclaim() { const QSystemSemaphore owner(key_, 1, QSystemSemaphore::Create); }
    // Copies are deleted, so each key is reclaimed by exactly one object.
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
    void keysHoldTheUserWhoRuns();
    void usersRunSideBySide();
    void guardsInOneProcess();
    void secondProcessIsRefusedWhileTheFirstRuns();
    void startsAfterTheHolderWasKilled();
};

// Expected digests come from Python's hashlib: sha1((name + "@" + user + suffix).encode("utf-8")).
// clang-format off
void TNRunGuardTest::keys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("lockKey");
    QTest::addColumn<QString>("memoryKey");
    QTest::addColumn<QString>("channelKey");

    // The same name under users "0" and "1000" must give a different value in each of the three
    // columns, so the user takes part in every key.
    QTest::newRow("application, root") << "devezoverurizur" << "0" << "651210f0eb30d73ee20a8beff99d38af9715e7fa"
                                       << "4db02a72ddef869ed5a458022570a0bd78b980de"
                                       << "85a9e2628882cdf560c6a6a77d45a1b2a10d66a7";
    QTest::newRow("application, another user")
        << "devezoverurizur" << "1000" << "86a2b2e691f58f01dd05dafc27bc538934bcf391"
        << "e2048a0dd47938a99c79dedd0de1a1c80072c181" << "54ce754c53c25b63f6b76c8d4f9f616a619f8f22";
    // An empty name still gives three 40-digit keys.
    QTest::newRow("empty name") << "" << "0" << "0576c6f3a5eab8fd326742e2f26150e208cd3865"
                                << "481bf0a4b6d41615b4b2ec710df8e67981097d33"
                                << "28d8497ad449b0971d1da5ebd79b39c992a39f06";
    QTest::newRow("one letter") << "x" << "1000" << "e61ede8d2dd58eb6672fa63a360d5ec43abb8af0"
                                << "e917373937abcda932abef6e2357c27c372d06a1"
                                << "4465cda40110114bb848b281880b040d37033037";
    // A non-ASCII name checks that the name's UTF-8 bytes are what get hashed.
    QTest::newRow("UTF-8 name") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f\x65") << "1001"
                                << "eba8d44a5236de390b515318bac98e9df7be862f"
                                << "5a058680efa7b1903284c0bc84b5b7fc13ba52a0"
                                << "656dc376e2364cb15b558b174f10c151891d1884";
}
// clang-format on

void TNRunGuardTest::keys() {
    QFETCH(QString, name);
    QFETCH(QString, user);
    const TNRunGuard guard(name, user);
    // Static, so the pattern is compiled once across all data rows; the anchors demand exactly 40
    // lowercase hex digits, the length of a SHA-1 digest in hex.
    static const QRegularExpression hex40(QStringLiteral("^[0-9a-f]{40}$"));
    // QVERIFY2 prints the key that failed the pattern.
    for (const QString& key : {guard.lockKey(), guard.memoryKey(), guard.channelKey()})
        QVERIFY2(hex40.match(key).hasMatch(), qPrintable(key));
    QVERIFY(guard.lockKey() != guard.memoryKey());
    QTEST(guard.lockKey(), "lockKey");
    QTEST(guard.memoryKey(), "memoryKey");
    QTEST(guard.channelKey(), "channelKey");
}

void TNRunGuardTest::keysHoldTheUserWhoRuns() {
    // The current user is the numeric uid as text, so the one-argument constructor equals passing
    // getuid() explicitly.
    QCOMPARE(TNRunGuard::currentUser(), QString::number(::getuid()));
    const QString name = unique_guard_name("user");
    QCOMPARE(TNRunGuard(name).memoryKey(), TNRunGuard(name, QString::number(::getuid())).memoryKey());
}

// Another user's instance is none of this user's business, and the other way round.
void TNRunGuardTest::usersRunSideBySide() {
    const QString name = unique_guard_name("users");
    // Users given explicitly let one process act as two: user 1000 takes the guard, user 1001
    // neither sees it nor is stopped by it, and a second guard for 1000 is refused.
    TNRunGuard mine(name, QStringLiteral("1000"));
    QVERIFY(mine.tryToRun());
    TNRunGuard theirs(name, QStringLiteral("1001"));
    QVERIFY(!theirs.isAnotherRunning());
    QVERIFY(theirs.tryToRun());
    TNRunGuard mineAgain(name, QStringLiteral("1000"));
    QVERIFY(!mineAgain.tryToRun());
}

void TNRunGuardTest::guardsInOneProcess() {
    const QString name = unique_guard_name("one-process");
    TNRunGuard first(name);
    QVERIFY(!first.isAnotherRunning());
    QVERIFY(first.tryToRun());
    // A running guard owns an 8-byte segment under its memory key.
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
    // Released at once, so it leaves no segment or lock behind.
    other.release();

    first.release();
    // Release removes the segment, and after that a new guard with the same name runs.
    QCOMPARE(segment_size(first.memoryKey()), qsizetype(-1));
    TNRunGuard third(name);
    QVERIFY(third.tryToRun());
}

void TNRunGuardTest::secondProcessIsRefusedWhileTheFirstRuns() {
    const QString name = unique_guard_name("two-processes");
    QProcess first;
    // The first holder stays running because this process keeps its standard input open.
    QCOMPARE(start_holder(first, name), QByteArray("running"));

    QProcess second;
    QCOMPARE(start_holder(second, name), QByteArray("refused"));
    QVERIFY(second.waitForFinished(60000));
    // 3 is the exit code the holder uses when refused.
    QCOMPARE(second.exitCode(), 3);

    {
        TNRunGuard here(name);
        QVERIFY(here.isAnotherRunning());
        QVERIFY(!here.tryToRun());
    }

    // Closing the write channel gives the holder end of file on standard input, which ends its
    // wait so it returns 0 and gives up the guard.
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);

    QProcess third;
    // A third holder running proves that a normal exit leaves nothing that blocks the name.
    QCOMPARE(start_holder(third, name), QByteArray("running"));
    third.closeWriteChannel();
    QVERIFY(third.waitForFinished(60000));
    QCOMPARE(third.exitCode(), 0);
}

void TNRunGuardTest::startsAfterTheHolderWasKilled() {
    const QString name = unique_guard_name("killed");
    // Built before the holder starts, so its destructor runs last and removes the semaphore the
    // killed holder leaves behind; a throwaway guard of the same name supplies the lock key.
    const semaphore_reclaim reclaim(TNRunGuard(name).lockKey());
    QProcess holder;
    QCOMPARE(start_holder(holder, name), QByteArray("running"));
    holder.kill();  // SIGKILL: the holder never detaches
    QVERIFY(holder.waitForFinished(60000));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);

    TNRunGuard next(name);
    // The segment and semaphore left by the killed holder must not count as a running instance.
    QVERIFY(!next.isAnotherRunning());
    QVERIFY(next.tryToRun());
}

QTEST_GUILESS_MAIN(TNRunGuardTest)
#include "TNRunGuard_test.moc"
