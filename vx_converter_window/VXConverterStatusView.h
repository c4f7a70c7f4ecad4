#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

// How long the status view's animations take, in milliseconds.
struct VXConverterStatusDurations {
    int spinMs = 1000;     // one turn of the arrow while a batch runs
    int fadeMs = 500;      // each fade into and out of the success look
    int successMs = 1000;  // the success look held between the fades
};

// The circle that shows the state of a batch: a still arrow while idle, a spinning one while a
// batch runs, and a green circle with a tick for a moment after a success. The main window asks
// its state before it accepts drops or lets itself be closed. A batch that left data out ends
// amber instead of green.
class VXConverterStatusView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)

public:
    enum VXConverterUIState {
        VXConverterUIStateIdle = 0,
        VXConverterUIStateRunning = 1,
        VXConverterUIStateFinished = 2,
    };
    Q_ENUM(VXConverterUIState)

    // Tests pass shorter durations, so that they watch a whole sequence without waiting for it.
    explicit VXConverterStatusView(QWidget* parent = nullptr, VXConverterStatusDurations durations = {});

    void start();
    void finish();
    void cancel();
    // Idle, in amber until the next start: the batch converted, but not every recording whole.
    void warn();

    // The state's resting look, without touching the animations or the symbol shown.
    void setUIState(VXConverterUIState state);
    VXConverterUIState uiState() const { return uiState_; }

    double angle() const { return angle_; }
    void setAngle(double degrees);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stopAnimations();
    void completeSuccess();

    VXConverterStatusDurations durations_;
    bool showArrow = true;
    QPixmap arrowPixmap;
    QPixmap tickPixmap;
    double angle_ = 0.0;
    double opacity_ = 1.0;
    QColor backgroundColor_;
    VXConverterUIState uiState_ = VXConverterUIStateIdle;
};
