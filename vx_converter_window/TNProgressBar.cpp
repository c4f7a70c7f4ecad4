/*
 * Paints a thin bar with rounded ends and drives two property animations that write through the
 * setters below: "offset" loops from 0 to 1 every second to sweep a block across in indeterminate
 * mode, and "targetValue" glides the filled fraction (0 to 1) toward a new value over one second.
 * Each setter calls update(), so paintEvent redraws from offset_ or targetValue_ alone. The bar
 * starts indeterminate, where setValue does nothing and the sweep runs only after
 * startIndeterminateProgress; resetValue stops both animations and empties the bar.
 */
#include "vx_converter_window/TNProgressBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <algorithm>

// Both animations have this widget as their parent, so they are deleted with it.
TNProgressBar::TNProgressBar(QWidget* parent)
    : QProgressBar(parent),
      offsetAnimation(new QPropertyAnimation(this, "offset", this)),
      targetValueAnimation(new QPropertyAnimation(this, "targetValue", this)) {
    setFixedHeight(6);
    targetValueAnimation->setDuration(1000);
    targetValueAnimation->setStartValue(0.0);
    targetValueAnimation->setEndValue(0.0);
    offsetAnimation->setStartValue(0.0);
    offsetAnimation->setEndValue(1.0);
    offsetAnimation->setDuration(1000);
    // A loop count of -1 repeats the sweep until resetValue stops it.
    offsetAnimation->setLoopCount(-1);
}

void TNProgressBar::setValue(int value) {
    if (type_ == Indeterminate) return;
    // The fraction comes from the clamped value, e.g. with range 0..200 a value of 50 gives 0.25
    // and 250 clamps to 200, giving 1.0.
    currentValue = std::clamp(value, minimum(), maximum());
    const double fraction = double(currentValue - minimum()) / double(maximum() - minimum());
    if (!animated_) {
        setTargetValue(fraction);
        return;
    }
    targetValueAnimation->stop();
    // Glide from what is painted now, so a new value arriving mid-glide never jumps back.
    targetValueAnimation->setStartValue(targetValue_);
    targetValueAnimation->setEndValue(fraction);
    // KeepWhenStopped keeps the animation object alive after each glide so the next setValue can
    // reuse it.
    targetValueAnimation->start(QAbstractAnimation::KeepWhenStopped);
}

void TNProgressBar::resetValue() {
    // Zeroing the start values makes the next glide or sweep begin from an empty bar rather than
    // from the stopped position.
    offsetAnimation->stop();
    offsetAnimation->setStartValue(0.0);
    targetValueAnimation->stop();
    targetValueAnimation->setStartValue(0.0);
    currentValue = 0;
    offset_ = 0.0;
    targetValue_ = 0.0;
    update();
}

void TNProgressBar::setProgressColor(const QColor& color) {
    progressColor_ = color;
    update();
}

void TNProgressBar::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void TNProgressBar::setOffset(double offset) {
    offset_ = offset;
    update();
}

void TNProgressBar::setTargetValue(double fraction) {
    targetValue_ = fraction;
    update();
}

void TNProgressBar::startIndeterminateProgress() {
    if (type_ == Indeterminate) offsetAnimation->start(QAbstractAnimation::KeepWhenStopped);
}

void TNProgressBar::paintEvent(QPaintEvent*) {
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, w, h), borderRadius_, borderRadius_, Qt::AbsoluteSize);
    // Clipping to the rounded rectangle gives both fills the rounded ends.
    painter.setClipPath(shape);
    painter.fillRect(rect(), backgroundColor_);

    if (type_ == Indeterminate) {
        // offset 0: just left of the bar, 0.5: covering it, 1: just right of it.
        const int x = int(offset_ * w * 2 - w);
        painter.fillRect(QRect(x, 0, w, h), progressColor_);
    } else {
        // The filled width is the fraction of the width, e.g. 0.3 of 200 pixels paints 60.
        painter.fillRect(QRect(0, 0, int(targetValue_ * w), h), progressColor_);
    }
}
