// inspector_responsiveness RECORDING
//
// Opens the inspector on the recording, off screen, and runs a 5 ms timer on the user-interface
// thread while it reads the whole recording and then two zoomed ranges. Prints
// "SECONDS LONGEST_GAP_MS": the time to the first full plot and the longest time between two
// ticks of the timer, which is the longest the interface was blocked. Drawing and the reports of
// progress run on that thread; the reading does not.

#include "vx_converter_window/VXInspectorWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: inspector_responsiveness RECORDING\n");
        return 2;
    }
    QApplication application(argc, argv);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    VXInspectorWindow inspector(QString::fromLocal8Bit(argv[1]));
    inspector.setAttribute(Qt::WA_DeleteOnClose, false);
    inspector.resize(1400, 800);
    clock.start();
    ticker.start(5);
    inspector.show();
    const auto waitForReading = [&] {
        QApplication::processEvents();
        while (inspector.reading()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    waitForReading();
    const double firstPlot = double(clock.elapsed()) / 1000.0;
    if (inspector.stopRow() == 0) {
        std::fprintf(stderr, "inspector_responsiveness: the recording gave no plot\n");
        return 1;
    }
    const std::uint64_t rows = inspector.stopRow();
    inspector.showRows(rows / 4, rows / 2);
    waitForReading();
    inspector.showRows(rows / 2, rows / 2 + 5000);
    waitForReading();
    std::printf("%.3f %lld\n", firstPlot, static_cast<long long>(longestGap));
    return 0;
}
