#pragma once

#include <QColor>
#include <QProgressBar>

class QPropertyAnimation;

// A thin bar with rounded ends that paints itself: a share filled from the left, or a block
// sweeping across while the amount of work is unknown. The base class lends only its range.
class TNProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(QColor progressColor READ progressColor WRITE setProgressColor)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(double offset READ offset WRITE setOffset)
    Q_PROPERTY(double targetValue READ targetValue WRITE setTargetValue)
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)

public:
    enum ProgressType { Determinate = 0, Indeterminate = 1 };
    Q_ENUM(ProgressType)

    explicit TNProgressBar(QWidget* parent = nullptr);

    // Hide the base class's value: this bar keeps and paints its own.
    void setValue(int value);
    int value() const { return currentValue; }
    void resetValue();

    void setProgressType(ProgressType type) { type_ = type; }
    ProgressType progressType() const { return type_; }
    void setAnimated(bool animated) { animated_ = animated; }
    bool animated() const { return animated_; }

    void setProgressColor(const QColor& color);
    QColor progressColor() const { return progressColor_; }
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return backgroundColor_; }
    void setOffset(double offset);
    double offset() const { return offset_; }
    void setTargetValue(double fraction);
    double targetValue() const { return targetValue_; }
    void setBorderRadius(int radius) { borderRadius_ = radius; }
    int borderRadius() const { return borderRadius_; }

    void startIndeterminateProgress();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor progressColor_;
    QColor backgroundColor_;
    double offset_ = 0.0;
    double targetValue_ = 0.0;
    int borderRadius_ = 0;
    ProgressType type_ = Indeterminate;
    bool animated_ = false;
    int currentValue = 0;
    QPropertyAnimation* offsetAnimation;
    QPropertyAnimation* targetValueAnimation;
};
