/*
 * Draws a min/max plot of the binned rows it is given and turns mouse gestures into requests for
 * other row ranges. setReduction and setSeries store their inputs and recompute the axis limits;
 * paintEvent maps bins to pixels through binX, xToPixel and yToPixel. binAt reverses that mapping
 * for the cursor readout, dragging and the wheel, whose row ranges are clamped in requestRows
 * before rangeRequested is emitted. The x axis is the time column less an origin, or the row
 * number, and binAt relies on it growing from bin to bin.
 */
#include "vx_converter_window/VXPlotView.h"

#include "engine/inspect/axis_ticks.h"

#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Room around the plot area for the marks and their labels.
constexpr int leftMargin = 64;
constexpr int rightMargin = 12;
constexpr int topMargin = 24;
// The bottom holds the tick labels and the axis title, two lines of text.
constexpr int bottomMargin = 44;

}  // namespace

// e.g. 0.1 gives "0.1" and 2.5 gives "2.5".
QString VXPlotView::shortestText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

VXPlotView::VXPlotView(QWidget* parent) : QWidget(parent) {
    // Mouse tracking sends moves with no button pressed, so the readout follows the cursor.
    setMouseTracking(true);
    setMinimumSize(320, 200);
    // paintEvent fills the whole widget itself.
    setAutoFillBackground(false);
}

void VXPlotView::setReduction(std::shared_ptr<const vxfr::plot_reduction> bins, std::uint64_t firstRow,
                              std::optional<std::size_t> timeColumn, double origin, const QString& title) {
    reduction = std::move(bins);
    first = firstRow;
    xColumn = timeColumn;
    xOrigin = origin;
    xTitle = title;
    // Limits depend on both the reduction and the series, so they are recomputed before the
    // repaint.
    updateLimits();
    update();
}

void VXPlotView::setSeries(const QList<Series>& shown) {
    series = shown;
    updateLimits();
    update();
}

// e.g. a widget 900 pixels wide has a plot area of 900 − 64 − 12 = 824 pixels and asks for 824
// bins.
int VXPlotView::binsWanted() const { return std::max(1, plotArea().width()); }

// Rows past first that the reduction holds; with no reduction the range is empty.
std::uint64_t VXPlotView::stopRow() const { return reduction ? first + reduction->rows() : first; }

QRect VXPlotView::plotArea() const { return rect().adjusted(leftMargin, topMargin, -rightMargin, -bottomMargin); }

// With a time column, the middle of the bin's smallest and largest time. By rows, e.g. first 100,
// 10 rows per bin, stop 125: bin 2 holds rows 120 to 124, so x is (120 + 125 − 1) / 2 = 122.
double VXPlotView::binX(std::size_t bin) const {
    if (xColumn) return (reduction->min(bin, *xColumn) + reduction->max(bin, *xColumn)) / 2 - xOrigin;
    // Rows from 0: a bin holds rows_per_bin rows but the last, which holds what is left.
    const double start = double(first) + double(bin) * double(reduction->rows_per_bin());
    const double stop = std::min<double>(start + double(reduction->rows_per_bin()), double(stopRow()));
    return (start + stop - 1) / 2 - xOrigin;
}

void VXPlotView::updateLimits() {
    // Defaults of 0 to 1 on both axes keep the pixel mappings from dividing by zero when nothing
    // is shown.
    xLow = 0.0, xHigh = 1.0, yLow = 0.0, yHigh = 1.0;
    if (!reduction || reduction->bins() == 0) return;
    const std::size_t last = reduction->bins() - 1;
    if (xColumn) {
        xLow = reduction->min(0, *xColumn) - xOrigin;
        // The last bin's maximum, as times grow from bin to bin.
        xHigh = reduction->max(last, *xColumn) - xOrigin;
    } else {
        xLow = double(first) - xOrigin;
        // stopRow − 1 is the last row shown, so a range of one row gives xLow equal to xHigh,
        // widened below.
        xHigh = double(stopRow() - 1) - xOrigin;
    }
    // e.g. a single row at 7 gives 6.5 to 7.5; the negated test also catches NaN.
    if (!(xHigh > xLow)) xLow -= 0.5, xHigh += 0.5;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const Series& shown : series) {
        for (std::size_t b = 0; b < reduction->bins(); ++b) {
            // Infinities would leave no room for the finite values; they are drawn at the edge.
            if (std::isfinite(reduction->min(b, shown.column))) low = std::min(low, reduction->min(b, shown.column));
            if (std::isfinite(reduction->max(b, shown.column))) high = std::max(high, reduction->max(b, shown.column));
        }
    }
    // No finite value in any shown series, or no series at all: y stays 0 to 1.
    if (!(high >= low)) return;
    // Pads 5% on each side; a flat series gets at least 1, e.g. 20 gives 19 to 21 and 100 gives 95
    // to 105.
    const double pad = high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
    yLow = low - pad;
    yHigh = high + pad;
}

double VXPlotView::xToPixel(double x) const {
    const QRect area = plotArea();
    return area.left() + (x - xLow) / (xHigh - xLow) * area.width();
}

// Clamping puts infinities and values outside the limits on the plot's edge.
double VXPlotView::yToPixel(double y) const {
    const QRect area = plotArea();
    const double pixel = area.bottom() - (y - yLow) / (yHigh - yLow) * area.height();
    return std::clamp(pixel, double(area.top()), double(area.bottom()));
}

std::optional<std::size_t> VXPlotView::binAt(int x) const {
    // Only x is tested against the area; using the area's centre for y accepts any height.
    if (!reduction || reduction->bins() == 0 || !plotArea().contains(x, plotArea().center().y())) return std::nullopt;
    // The bin whose middle lies nearest: bins run left to right, so a binary search finds it.
    std::size_t low = 0, high = reduction->bins() - 1;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (xToPixel(binX(middle + 1)) <= x)
            low = middle + 1;
        else
            high = middle;
    }
    if (low > 0 && std::abs(xToPixel(binX(low - 1)) - x) < std::abs(xToPixel(binX(low)) - x)) --low;
    return low;
}

QString VXPlotView::readout(int x) const {
    const std::optional<std::size_t> bin = binAt(x);
    if (!bin) return {};
    // Times to the microsecond, as the facts show them: the difference from the first row's time
    // would otherwise carry the rounding of two large numbers.
    const double at = xColumn ? std::round(binX(*bin) * 1e6) / 1e6 : binX(*bin);
    QString text = xTitle + QStringLiteral(" ") + shortestText(at);
    for (const Series& shown : series) {
        const double low = reduction->min(*bin, shown.column);
        const double high = reduction->max(*bin, shown.column);
        text += QStringLiteral("   ") + shown.name + QStringLiteral(": ") + shortestText(low);
        // Compares bit patterns, so a bin whose minimum and maximum are the same NaN shows one
        // value, where == would show a range.
        if (std::bit_cast<std::uint64_t>(low) != std::bit_cast<std::uint64_t>(high))
            text += QStringLiteral(" to ") + shortestText(high);
    }
    return text;
}

void VXPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xFF, 0xFF, 0xFF));
    const QRect area = plotArea();
    const QFontMetrics metrics = painter.fontMetrics();
    painter.setPen(QColor(0xD0, 0xD4, 0xDA));
    painter.drawRect(area);

    // Grid lines and labels at the marks.
    for (const vxfr::axis_tick& tick : vxfr::axis_ticks(xLow, xHigh, std::max(2, area.width() / 90))) {
        const int x = int(std::lround(xToPixel(tick.value)));
        painter.setPen(QColor(0xE6, 0xE8, 0xEC));
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(QColor(0x30, 0x34, 0x3C));
        const QString label = QString::fromStdString(tick.label);
        // Each label is centred under its mark, one line of text below the area.
        painter.drawText(x - metrics.horizontalAdvance(label) / 2, area.bottom() + metrics.height(), label);
    }
    for (const vxfr::axis_tick& tick : vxfr::axis_ticks(yLow, yHigh, std::max(2, area.height() / 40))) {
        const int y = int(std::lround(yToPixel(tick.value)));
        painter.setPen(QColor(0xE6, 0xE8, 0xEC));
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(QColor(0x30, 0x34, 0x3C));
        const QString label = QString::fromStdString(tick.label);
        painter.drawText(area.left() - 6 - metrics.horizontalAdvance(label), y + metrics.ascent() / 2, label);
    }
    painter.drawText(QRect(area.left(), area.bottom() + metrics.height() + 4, area.width(), metrics.height()),
                     Qt::AlignHCenter, xTitle);

    if (reduction) {
        // Clipping to the area, one pixel wider and taller to include its border, keeps strokes to
        // clamped points inside.
        painter.setClipRect(area.adjusted(0, 0, 1, 1));
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Series& shown : series) {
            // Down to each bin's minimum and up to its maximum in turn: one band where the bins are
            // many, the line through the rows where each bin is a row.
            QPainterPath path;
            bool drawing = false;
            for (std::size_t b = 0; b < reduction->bins(); ++b) {
                const double low = reduction->min(b, shown.column);
                // A NaN minimum breaks the line, so missing data shows as a gap.
                if (std::isnan(low)) {
                    drawing = false;
                    continue;
                }
                const double x = xToPixel(binX(b));
                const QPointF lowPoint(x, yToPixel(low));
                const QPointF highPoint(x, yToPixel(reduction->max(b, shown.column)));
                // Each bin adds a vertical stroke from its minimum to its maximum, joined from the
                // previous bin's maximum; e.g. bins (1, 3) then (2, 2) trace 1, 3, 2, 2.
                if (drawing)
                    path.lineTo(lowPoint);
                else
                    path.moveTo(lowPoint);
                path.lineTo(highPoint);
                drawing = true;
            }
            painter.setPen(QPen(shown.color, 1.0));
            painter.drawPath(path);
        }
        painter.setClipping(false);
    }

    // The legend, top right inside the plot.
    if (!series.isEmpty()) {
        int width = 0;
        for (const Series& shown : series) width = std::max(width, metrics.horizontalAdvance(shown.name));
        const int line = metrics.height();
        // The box is 32 pixels wider than the longest name, for the colour swatch and margins, and
        // one text line tall per series.
        QRect box(area.right() - width - 40, area.top() + 8, width + 32, line * int(series.size()) + 8);
        painter.setPen(QColor(0xD0, 0xD4, 0xDA));
        painter.setBrush(QColor(0xFF, 0xFF, 0xFF, 0xE0));
        painter.drawRect(box);
        for (int i = 0; i < series.size(); ++i) {
            const int y = box.top() + 4 + i * line;
            painter.fillRect(box.left() + 6, y + line / 2 - 2, 14, 4, series[i].color);
            painter.setPen(QColor(0x30, 0x34, 0x3C));
            painter.drawText(box.left() + 26, y + metrics.ascent(), series[i].name);
        }
    }

    // The range being dragged over, and the readout at the cursor.
    if (dragFrom) {
        // The dragged span is tinted over the area's full height.
        const int left = std::min(*dragFrom, dragTo);
        painter.fillRect(QRect(left, area.top(), std::abs(dragTo - *dragFrom), area.height()),
                         QColor(0x19, 0x76, 0xD2, 0x40));
    }
    if (cursorX) {
        // The readout and its cursor line are drawn only over a bin.
        const QString text = readout(*cursorX);
        if (!text.isEmpty()) {
            painter.setPen(QColor(0x90, 0x96, 0xA0));
            painter.drawLine(*cursorX, area.top(), *cursorX, area.bottom());
            painter.setPen(QColor(0x30, 0x34, 0x3C));
            painter.drawText(QRect(area.left(), 4, area.width(), topMargin - 4), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideRight, area.width()));
        }
    }
}

// Rows from the bins the pixels fall in; the whole of the first and the last.
void VXPlotView::requestRows(double firstRow, double stopRow) {
    // The upper limit is the recording's rows, or the rows shown if no survey has given a total
    // yet.
    const double total = double(std::max<std::uint64_t>(totalRows, this->stopRow()));
    // e.g. 12.4 to 57.2 becomes rows 12 to 58; a range of fewer than two rows is not requested.
    firstRow = std::clamp(std::floor(firstRow), 0.0, total);
    stopRow = std::clamp(std::ceil(stopRow), firstRow, total);
    if (stopRow - firstRow < 2) return;  // nothing finer to show
    emit rangeRequested(std::uint64_t(firstRow), std::uint64_t(stopRow));
}

void VXPlotView::mousePressEvent(QMouseEvent* event) {
    // A drag starts only over a bin.
    if (event->button() == Qt::LeftButton && binAt(int(event->position().x()))) {
        dragFrom = int(event->position().x());
        dragTo = *dragFrom;
    }
}

void VXPlotView::mouseMoveEvent(QMouseEvent* event) {
    cursorX = int(event->position().x());
    // The drag end is clamped to the plot area so binAt finds a bin on release.
    if (dragFrom) dragTo = std::clamp(*cursorX, plotArea().left(), plotArea().right());
    update();
}

void VXPlotView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragFrom) return;
    // Takes and clears the drag start at once, so the tint is gone on the repaint below.
    const int from = std::min(*std::exchange(dragFrom, std::nullopt), dragTo);
    const int to = std::max(from, dragTo);
    update();
    if (to - from < 3) return;  // a click, not a range
    const std::optional<std::size_t> left = binAt(from);
    const std::optional<std::size_t> right = binAt(to);
    if (!left || !right) return;
    const double perBin = double(reduction->rows_per_bin());
    // From the start of the left bin to the end of the right one; e.g. first 1000, 10 rows per
    // bin, bins 5 to 8 ask for rows 1050 to 1090.
    requestRows(double(first) + double(*left) * perBin, double(first) + double(*right + 1) * perBin);
}

void VXPlotView::wheelEvent(QWheelEvent* event) {
    const std::optional<std::size_t> bin = binAt(int(event->position().x()));
    if (!bin || event->angleDelta().y() == 0) return;
    // Each notch halves or doubles the rows shown, keeping the row under the cursor in place.
    const double factor = std::pow(2.0, -event->angleDelta().y() / 120.0);
    const double perBin = double(reduction->rows_per_bin());
    const double at = double(first) + (double(*bin) + 0.5) * perBin;
    // e.g. rows 0 to 1000 with the cursor at row 250 give a share of 0.25; zooming in to 500 rows
    // asks for 125 to 625.
    const double share = (at - double(first)) / double(stopRow() - first);
    // At least two rows, the least requestRows passes on.
    const double rows = std::max(2.0, double(stopRow() - first) * factor);
    requestRows(at - share * rows, at - share * rows + rows);
    event->accept();
}

// The readout and its cursor line go when the mouse leaves the widget.
void VXPlotView::leaveEvent(QEvent*) {
    cursorX.reset();
    update();
}
