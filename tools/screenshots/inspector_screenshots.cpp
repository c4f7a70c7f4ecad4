// inspector_screenshots OUTPUT_FOLDER
//
// Writes inspector-plot.png and inspector-zoomed.png: the inspector of the example logger
// recording with two columns plotted over the whole recording, then zoomed into a range of rows
// with the cursor's readout showing.

#include "tools/screenshots/screenshot_support.h"
#include "vx_converter_window/VXInspectorWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <optional>

namespace {

// Runs the event loop until the inspector has read what it was asked for.
bool readingEnds(const VXInspectorWindow& inspector) {
    QElapsedTimer waited;
    waited.start();
    while (inspector.reading() && waited.elapsed() < 20000) screenshots::settle(20);
    screenshots::settle(200);
    return !inspector.reading();
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::optional<QDir> prepared = screenshots::prepare(argc, argv, "inspector_screenshots");
    if (!prepared) return 64;
    const QDir& folder = *prepared;

    VXInspectorWindow inspector(QStringLiteral(VX_EXAMPLES_DIR "/logger_v4.vx"));
    inspector.setAttribute(Qt::WA_DeleteOnClose, false);
    inspector.resize(1100, 640);
    inspector.show();
    screenshots::settle(100);
    bool ok = readingEnds(inspector);
    // Supply and Load against the time.
    inspector.setTicked(0, false);
    inspector.setTicked(2, true);
    inspector.setTicked(3, true);
    screenshots::settle(100);
    ok = screenshots::save(inspector, folder, "inspector-plot.png") && ok;

    inspector.showRows(60, 140);
    ok = readingEnds(inspector) && ok;
    VXPlotView* plot = inspector.plot();
    const QPointF cursor(plot->width() * 0.55, plot->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, cursor, plot->mapToGlobal(cursor), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
    screenshots::settle(100);
    ok = screenshots::save(inspector, folder, "inspector-zoomed.png") && ok;
    return ok ? 0 : 1;
}
