#pragma once

#include "engine/batch/batch_request.h"
#include "engine/batch/conversion_job.h"
#include "engine/writers/output_format.h"
#include "vx_converter_window/VXBatchChoices.h"
#include "vx_converter_window/VXOutputChoices.h"

#include <QFileInfo>
#include <QFlags>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;
class TNProgressBar;
class VXConverterFormatView;
class VXConverterResultsView;
class VXConverterStatusView;
class VXInspectorWindow;

// The converter's only window: takes recordings by drop, file dialog or command line, hands them
// to the conversion queue, shows the batch running and, in its results list, what became of each
// recording; a failed batch is explained in one message box. The chosen format and the options
// persist between runs.
class VXConverterWindow : public QMainWindow {
    Q_OBJECT

public:
    enum FileConversionErrorFlag {
        FileConversionErrorNoPermission = 1,
        FileConversionErrorInvalidOutputFolder = 2,
        FileConversionErrorDriveFull = 4,
        FileConversionErrorInputCorrupted = 8,
        FileConversionErrorInputUnreadable = 16,
    };
    Q_DECLARE_FLAGS(FileConversionErrorFlags, FileConversionErrorFlag)

    // How a batch is started: vxfr::start_job, or a stand-in that a test drives by hand.
    using BatchStarter = std::function<vxfr::cancellation_flag(vxfr::conversion_job)>;

    explicit VXConverterWindow(QWidget* parent = nullptr);
    explicit VXConverterWindow(BatchStarter starter, QWidget* parent = nullptr);

    // A recording, or every recording below a folder, joins the next batch.
    void addFile(const QFileInfo& info);
    void start();
    // True for a recording's extension in any case; otherwise warns and returns false.
    bool validateInputFile(const QFileInfo& info);
    // Replaces the pending inputs with what the URLs yield and starts a batch if any came.
    void prepareFiles(const QList<QUrl>& urls);
    // Paths from elsewhere (a second start of the program): converted as a drop of them would be,
    // as soon as the window could take a drop.
    void queueFiles(const QStringList& paths);
    void setWindowEnabled(bool enabled);
    QString fileProcessingErrorMessage(FileConversionErrorFlags flags) const;

    DEVezoVerurizurFormat defaultFormat() const;
    void setDefaultFormat(DEVezoVerurizurFormat format);
    void loadOptions();
    void saveOptions();
    void createOptionsWindow();
    // Opens a window with the recording's facts and a plot of its columns.
    VXInspectorWindow* inspect(const QString& recording);
    // Converts `columns` of rows `first` to `stop` of the recording in the chosen format.
    void convertSelection(const QString& recording, const std::vector<std::size_t>& columns, std::uint64_t first,
                          std::uint64_t stop);

public slots:
    void handleFormatChange(DEVezoVerurizurFormat format);
    void handleOpenFiles();
    void handleOpenFolder();
    void handleInspectRecording();
    void handleHelpWebsite();
    void handleHelpIssueReport();
    void handleHelpPrivacyPolicy();
    void handleAbout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildLayout();
    void buildMenus();
    bool idle() const;
    vxfr::batch_request batchRequest() const;
    void refuseBatch(const QString& reason);
    void showProgress(int fileIndex, double fraction);
    void finishRecording(int fileIndex, const vxfr::batch_result& outcome);
    void finishBatch(const vxfr::batch_result& result);
    void settleRemainingRows(const vxfr::batch_result& result);
    void noteFailure(const vxfr::batch_result& outcome);
    void showFailures(int recordings);
    QString batchSummary() const;
    void showFailure(const QString& message, const QString& details);
    void startQueuedFiles();

    VXConverterStatusView* statusView;
    VXConverterFormatView* formatView;
    TNProgressBar* progressBar;
    QPushButton* cancelButton;
    QLabel* dropLabel;
    QLabel* batchLabel;
    VXConverterResultsView* results;
    DEVezoVerurizurFormat currentFormat = DEVezoVerurizurFormatCSV;
    QList<QString> files;
    int firstRow = 0;           // the results row of the running batch's first recording
    bool quitWhenDone = false;  // a close during the batch was confirmed
    vxfr::cancellation_flag cancelFlag;
    vx::convert::options_t options;
    VXBatchChoices choices;
    VXOutputChoices outputChoices;
    // The part of the dropped folder's path that the output folder leaves out.
    QString outputSource;
    QList<vxfr::batch_result> failures;  // of the running batch's recordings
    BatchStarter startBatch;
    QList<QUrl> queuedFiles;
    vxfr::slice selectedRows;                  // of the next batch
    std::vector<std::size_t> selectedColumns;  // of the next batch; empty: every one
    QTimer* queuedFilesCheck;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(VXConverterWindow::FileConversionErrorFlags)
