/*
 * Tests TNDebugger::QtMessageHandler by capturing what it writes to standard error. stderr_capture
 * redirects file descriptor 2 into a temporary file for its lifetime. Each test calls the handler
 * directly, or through qInstallMessageHandler, and then compares the captured bytes. The rows fix
 * the line format for each message type, the output for missing context, non-ASCII text and
 * percent signs, and that lines written by several threads at once stay whole.
 */
#include "support/qt/TNDebugger.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Sends file descriptor 2 to a temporary file for its lifetime; text() gives what was written.
class stderr_capture {
public:
    // stderr is flushed first, so output buffered before the capture goes to the real stream and
    // not into the file. The original descriptor is duplicated into saved_ so restore() can put it
    // back.
    stderr_capture() {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~stderr_capture() { restore(); }
    stderr_capture(const stderr_capture&) = delete;
    stderr_capture& operator=(const stderr_capture&) = delete;

    // restore() runs first, which flushes the last buffered bytes into the file and points
    // descriptor 2 back, before the file is read from its start.
    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    // saved_ at -1 marks the redirection as undone, so text() followed by the destructor restores
    // only once.
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    // -1 while no redirection is active.
    int saved_ = -1;
};

}  // namespace

class TNDebuggerTest : public QObject {
    Q_OBJECT

private slots:
    void writesOneLinePerMessage_data();
    void writesOneLinePerMessage();
    void worksInstalledAsQtHandler();
    void linesFromSeveralThreadsDoNotMix();
};

// clang-format off
void TNDebuggerTest::writesOneLinePerMessage_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");  // null: the context carries no file
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");  // null: no function
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("expected");

    // Debug and info lines carry only the message. Warning, critical and fatal lines add
    // "(file:line, function)", where a missing file or function prints as empty text, as the row
    // without context shows.
    const QByteArray file("converter.cpp");
    const QByteArray function("void VXConverterWindow::handleOpenFiles()");
    QTest::newRow("debug") << int(QtDebugMsg) << file << 12 << function << QStringLiteral("starting")
                           << QByteArray("Qt Debug: starting\n");
    QTest::newRow("info") << int(QtInfoMsg) << file << 12 << function << QStringLiteral("ready")
                          << QByteArray("Qt Info: ready\n");
    QTest::newRow("warning") << int(QtWarningMsg) << file << 12 << function << QStringLiteral("odd")
                             << QByteArray("Qt Warning: odd (converter.cpp:12, void VXConverterWindow::handleOpenFiles())\n");
    QTest::newRow("critical") << int(QtCriticalMsg) << file << 250 << function << QStringLiteral("bad")
                              << QByteArray("Qt Critical: bad (converter.cpp:250, void VXConverterWindow::handleOpenFiles())\n");
    QTest::newRow("fatal") << int(QtFatalMsg) << file << 7 << function << QStringLiteral("gone")
                           << QByteArray("Qt Fatal: gone (converter.cpp:7, void VXConverterWindow::handleOpenFiles())\n");
    QTest::newRow("warning without context") << int(QtWarningMsg) << QByteArray() << 0 << QByteArray()
                                             << QStringLiteral("x") << QByteArray("Qt Warning: x (:0, )\n");
    // The message is expected in the local 8-bit encoding, so the expected bytes are built with
    // toLocal8Bit rather than written as fixed UTF-8.
    QTest::newRow("non-ASCII in local 8-bit") << int(QtInfoMsg) << file << 1 << function
                                              << QString::fromUtf8("Gr\xc3\xb6\xc3\x9f\x65")
                                              << (QByteArray("Qt Info: ") + QString::fromUtf8("Gr\xc3\xb6\xc3\x9f\x65").toLocal8Bit() + "\n");
    QTest::newRow("line breaks kept") << int(QtDebugMsg) << file << 1 << function << QStringLiteral("one\ntwo")
                                      << QByteArray("Qt Debug: one\ntwo\n");
    // Percent signs in message, file and function must appear as typed and not be read as printf
    // conversions.
    QTest::newRow("percent signs are text") << int(QtWarningMsg) << QByteArray("%s.cpp") << 3 << QByteArray("%n")
                                            << QStringLiteral("%s%n") << QByteArray("Qt Warning: %s%n (%s.cpp:3, %n)\n");
}
// clang-format on

void TNDebuggerTest::writesOneLinePerMessage() {
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);

    // QMessageLogContext keeps raw pointers. The null rows pass nullptr, and the others point into
    // QByteArrays that outlive the call.
    const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), line,
                                     function.isNull() ? nullptr : function.constData(), nullptr);
    // The capture starts after the context is built and ends in text(), so only the handler's own
    // output is compared.
    stderr_capture capture;
    TNDebugger::QtMessageHandler(static_cast<QtMsgType>(type), context, message);
    QCOMPARE(capture.text(), expected);
}

void TNDebuggerTest::worksInstalledAsQtHandler() {
    stderr_capture capture;
    // Going through Qt checks that printf-style arguments arrive already formatted, so "no %s
    // here" becomes "no files here". The previous handler is put back before the comparison.
    const QtMessageHandler previous = qInstallMessageHandler(TNDebugger::QtMessageHandler);
    QMessageLogger("window.cpp", 31, "void f()").warning("no %s here", "files");
    QMessageLogger("window.cpp", 32, "void f()").debug("done");
    qInstallMessageHandler(previous);
    QCOMPARE(capture.text(), QByteArray("Qt Warning: no files here (window.cpp:31, void f())\nQt Debug: done\n"));
}

void TNDebuggerTest::linesFromSeveralThreadsDoNotMix() {
    // Four threads each write 200 lines of more than 300 bytes, so any interleaving of partial
    // writes would show up as a line that differs from expected_line.
    constexpr int threads = 4;
    constexpr int messages_each = 200;
    const QString message = QString(300, QLatin1Char('m'));
    const QByteArray expected_line = "Qt Warning: " + message.toLatin1() + " (t.cpp:9, void t())";
    QByteArray text;
    {
        stderr_capture capture;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // Workers capture by reference. message and the constants outlive them because every
            // thread is joined before this scope ends.
            workers.emplace_back([&] {
                const QMessageLogContext context("t.cpp", 9, "void t()", nullptr);
                for (int i = 0; i < messages_each; ++i) TNDebugger::QtMessageHandler(QtWarningMsg, context, message);
            });
        }
        for (auto& w : workers) w.join();
        // text() is called only after every join, so no worker is still writing when the file is
        // read.
        text = capture.text();
    }
    QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());  // the text ends with a line break
    // With the constants above this is 800 lines, each of which must match exactly.
    QCOMPARE(lines.size(), threads * messages_each);
    for (const QByteArray& line : lines) QCOMPARE(line, expected_line);
}

QTEST_GUILESS_MAIN(TNDebuggerTest)
#include "TNDebugger_test.moc"
