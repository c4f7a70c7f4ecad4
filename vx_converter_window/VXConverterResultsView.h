#pragma once

#include "engine/batch/conversion_job.h"

#include <QString>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// What became of each recording of the batches since the window opened: one row per recording
// with its state, its name, its outputs and, under it, the warning or error in full. A row's
// action (Enter, a double click or "Open folder") opens the folder of its outputs; "Inspect" asks
// for a look at its recording.
class VXConverterResultsView : public QWidget {
    Q_OBJECT

public:
    enum State { Waiting, Converting, Converted, Warning, Failed, NotConverted, Skipped };
    Q_ENUM(State)

    explicit VXConverterResultsView(QWidget* parent = nullptr);

    // Appends a waiting row for the recording and returns its row number.
    int add(const QString& recording);
    void setConverting(int row);
    // Settles the row from its recording's part of a batch's result: converted, with a warning
    // when its data ended early or no row was written, skipped as up to date, or failed.
    void settle(int row, const vxfr::batch_result& outcome);
    // Settles the row as not converted, with the reason shown under it.
    void leave(int row, const QString& reason);
    bool settled(int row) const;

    int rows() const;
    State state(int row) const;
    QString recording(int row) const;  // the path
    QString outputs(int row) const;    // as the row shows them
    QString message(int row) const;    // the warning or error in full; empty for none
    // The folder a row's action opens: that of its first output, else its recording's.
    QString folder(int row) const;

    static QString stateText(State state);

signals:
    void inspectRequested(const QString& recording);

public slots:
    void clear();
    void openFolder(int row);

private:
    QTreeWidgetItem* item(int row) const;
    void setState(int row, State state);
    void setMessage(int row, const QString& text);

    QTreeWidget* tree;
    QPushButton* inspectButton;
    QPushButton* openButton;
    QPushButton* clearButton;
};
