#include "support/qt/TNInstanceChannel.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

namespace {

// Unique per process and test function, so parallel test runs never meet.
QString unique_key(const char* what) {
    return QStringLiteral("vx-channel-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(what));
}

// send() blocks until the listener answers, and the listener answers from this thread's event
// loop: the sender runs on a thread of its own, as a second process would.
std::future<bool> send_in_background(const QString& key, const QStringList& paths, int timeoutMs = 10000) {
    return std::async(std::launch::async,
                      [key, paths, timeoutMs] { return TNInstanceChannel::send(key, paths, timeoutMs); });
}

// Runs the event loop until the sender is done; its answer, or false when it hangs.
bool answer_of(std::future<bool>& sent) {
    return QTest::qWaitFor([&sent] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                           20000) &&
           sent.get();
}

}  // namespace

class TNInstanceChannelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pathsArriveWhole_data();
    void pathsArriveWhole();
    void waitsForAnInstanceThatIsStillStarting();
    void nobodyListening();
    void replacesWhatACrashedInstanceLeft();

private:
    QTemporaryDir runtime;
};

// The sockets go to a runtime folder of this test's own.
void TNInstanceChannelTest::initTestCase() {
    QVERIFY(runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QCOMPARE(QFileInfo(TNInstanceChannel::socketPath(QStringLiteral("k"))).absolutePath(), runtime.path());
}

// clang-format off
void TNInstanceChannelTest::pathsArriveWhole_data() {
    QTest::addColumn<QStringList>("paths");

    QTest::newRow("one recording") << QStringList{"/data/run.vx"};
    QTest::newRow("three, in order") << QStringList{"/data/c.vx", "/data/a.vx", "/data/b folder"};
    QTest::newRow("spaces and non-ASCII") << QStringList{QString::fromUtf8("/home/j\xc3\xb6rg/Messung 3 \xc2\xb0" "C.vx")};
    // Far more than one write of a local socket carries at once.
    QTest::newRow("a long list") << QStringList(2000, QStringLiteral("/data/a rather long folder name/run.vx"));
}
// clang-format on

void TNInstanceChannelTest::pathsArriveWhole() {
    QFETCH(QStringList, paths);
    const QString key = unique_key(QTest::currentDataTag());
    TNInstanceChannel channel;
    QVERIFY(channel.listen(key));
    QSignalSpy received(&channel, &TNInstanceChannel::eventPathsReceived);

    std::future<bool> sent = send_in_background(key, paths);
    QVERIFY(answer_of(sent));
    QCOMPARE(received.size(), 1);
    QCOMPARE(received[0][0].toStringList(), paths);
}

// A second start may come while the first is between taking the guard and listening.
void TNInstanceChannelTest::waitsForAnInstanceThatIsStillStarting() {
    const QString key = unique_key("late");
    std::future<bool> sent = send_in_background(key, {QStringLiteral("/data/run.vx")});
    QTest::qWait(300);
    TNInstanceChannel channel;
    QSignalSpy received(&channel, &TNInstanceChannel::eventPathsReceived);
    QVERIFY(channel.listen(key));
    QVERIFY(answer_of(sent));
    QCOMPARE(received.size(), 1);
}

void TNInstanceChannelTest::nobodyListening() {
    std::future<bool> sent = send_in_background(unique_key("nobody"), {QStringLiteral("/data/run.vx")}, 300);
    QVERIFY(sent.wait_for(std::chrono::seconds(20)) == std::future_status::ready);
    QVERIFY(!sent.get());
}

// A killed instance leaves its socket file behind; the next instance still takes messages.
void TNInstanceChannelTest::replacesWhatACrashedInstanceLeft() {
    const QString key = unique_key("leftover");
    QFile leftover(TNInstanceChannel::socketPath(key));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    TNInstanceChannel channel;
    QVERIFY(channel.listen(key));
    QSignalSpy received(&channel, &TNInstanceChannel::eventPathsReceived);
    std::future<bool> sent = send_in_background(key, {QStringLiteral("/data/run.vx")});
    QVERIFY(answer_of(sent));
    QCOMPARE(received.size(), 1);
}

QTEST_GUILESS_MAIN(TNInstanceChannelTest)
#include "TNInstanceChannel_test.moc"
