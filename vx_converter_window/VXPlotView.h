#pragma once

#include "engine/inspect/plot_reduction.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

// A plot of a recording's columns from the minimum and maximum of each bin of rows, so that
// every spike shows whatever the number of rows: each column as the band its bins span, against
// the time column or the row number. A drag across the plot or the wheel asks for another range
// of rows; the plot itself never reads the recording.
class VXPlotView : public QWidget {
    Q_OBJECT

public:
    struct Series {
        std::size_t column;  // in the reduction
        QString name;
        QColor color;
    };

    explicit VXPlotView(QWidget* parent = nullptr);

    // The shortest text that reads back as the value: a readout must not add digits the value
    // does not have.
    static QString shortestText(double value);

    // The bins of rows `first` on; `xColumn` the time column in the reduction, none for row
    // numbers, shown from `xOrigin`.
    void setReduction(std::shared_ptr<const vxfr::plot_reduction> reduction, std::uint64_t first,
                      std::optional<std::size_t> xColumn, double xOrigin, const QString& xTitle);
    void setSeries(const QList<Series>& series);
    // Rows of the whole recording, the limit of zooming out.
    void setTotalRows(std::uint64_t rows) { totalRows = rows; }

    // Bins the plot area has room for: one per pixel column.
    int binsWanted() const;
    std::uint64_t firstRow() const { return first; }
    std::uint64_t stopRow() const;
    // The text the cursor readout shows at widget position x; empty outside the bins.
    QString readout(int x) const;

signals:
    // Rows `first` to `stop` (stop excluded) are to be shown.
    void rangeRequested(std::uint64_t first, std::uint64_t stop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect plotArea() const;
    double binX(std::size_t bin) const;  // the middle of the bin on the x axis
    std::optional<std::size_t> binAt(int x) const;
    double xToPixel(double x) const;
    double yToPixel(double y) const;
    void updateLimits();
    void requestRows(double firstRow, double stopRow);

    std::shared_ptr<const vxfr::plot_reduction> reduction;
    std::uint64_t first = 0;
    std::uint64_t totalRows = 0;
    std::optional<std::size_t> xColumn;
    double xOrigin = 0.0;
    QString xTitle;
    QList<Series> series;
    double xLow = 0.0, xHigh = 1.0, yLow = 0.0, yHigh = 1.0;
    std::optional<int> dragFrom;
    int dragTo = 0;
    std::optional<int> cursorX;
};
