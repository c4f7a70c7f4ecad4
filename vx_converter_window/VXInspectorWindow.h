#pragma once

#include "engine/inspect/recording_inspection.h"
#include "vx_converter_window/VXPlotView.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TNProgressBar;

namespace vx {
class serial_queue;
}

// A look at one recording before converting it: its facts from the survey (version, times, rows,
// channels, columns, header text, how its data ends) and a plot of the columns the user ticks.
// The recording is read on a thread of the window's own, once whole and again for each range
// zoomed into; the reading can be cancelled. The ticked columns of the range shown can be
// converted.
class VXInspectorWindow : public QWidget {
    Q_OBJECT

public:
    explicit VXInspectorWindow(const QString& recording, QWidget* parent = nullptr);
    ~VXInspectorWindow() override;

    QString recording() const { return path; }
    // The output columns ticked, from 0 in the recording's order.
    std::vector<std::size_t> tickedColumns() const;
    void setTicked(std::size_t column, bool ticked);
    void setFilter(const QString& text);
    // Rows of the range the plot shows (stop excluded), as read so far.
    std::uint64_t firstRow() const;
    std::uint64_t stopRow() const;
    // Reads rows `first` to `stop` again for the plot at its width.
    void showRows(std::uint64_t first, std::uint64_t stop);
    // Reads the whole recording again.
    void showWhole();
    void cancelReading();
    bool reading() const { return readingNow; }
    VXPlotView* plot() const { return plotView; }

signals:
    // A reading ended: whole, cancelled or failed.
    void readingFinished();
    // The ticked columns of rows `first` to `stop` are to be converted.
    void selectionConversionRequested(const QString& recording, const std::vector<std::size_t>& columns,
                                      std::uint64_t first, std::uint64_t stop);

private:
    struct Header;
    static Header headerOf(const vxfr::inspected_header& read);
    void buildLayout();
    void showHeader(const Header& header);
    void showSurvey(const vxfr::recording_survey& survey);
    void showBins(std::shared_ptr<const vxfr::plot_reduction> bins, std::uint64_t first);
    void showProgress(double fraction);
    void showFailure(const QString& why);
    void startReading(std::optional<std::pair<std::uint64_t, std::uint64_t>> rows);
    void updateSeries();

    QString path;
    QLabel* versionValue;
    QLabel* startValue;
    QLabel* endValue;
    QLabel* durationValue;
    QLabel* rowsValue;
    QLabel* dataEndValue;
    QTreeWidget* channelsTable;
    QTreeWidget* columnsTable;
    QPlainTextEdit* headerText;
    QLineEdit* filter;
    QListWidget* columnList;
    VXPlotView* plotView;
    QLabel* statusLabel;
    TNProgressBar* progressBar;
    QPushButton* cancelButton;
    QPushButton* wholeButton;
    QPushButton* convertButton;

    std::optional<std::size_t> timeColumn;
    double timeOrigin = 0.0;
    bool originKnown = false;
    std::uint64_t totalRows = 0;
    bool readingNow = false;
    int generation = 0;  // of the latest reading; results of older ones are dropped
    std::shared_ptr<std::atomic<bool>> cancelled;
    // Last, so that it is destroyed, and its thread joined, before everything a job reports to.
    std::unique_ptr<vx::serial_queue> worker;
};
