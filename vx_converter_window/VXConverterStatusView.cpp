/*
 * Draws a fixed 200 by 200 circle with an arrow or a tick and drives it with Qt property
 * animations on angle, opacity and background colour. Each of start, finish, cancel and warn first
 * stops every running animation, then sets the resting look through setUIState, then may launch
 * new animations parented to the view. The window reads uiState to decide whether it is idle.
 * finish fades to the green tick look, holds it, and then completeSuccess returns the view to idle
 * with fades back to blue.
 */
#include "vx_converter_window/VXConverterStatusView.h"

#include "support/qt/VXColorPalette.h"

#include <QIcon>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {

constexpr QColor successGreen{0x47, 0xdb, 0x77};
constexpr QColor warningAmber{0xf2, 0xa9, 0x3b};

QPixmap symbol(const char* path) {
    // The symbol is rendered at 110 pixels and drawn into a 120-pixel square, so paintEvent scales
    // it with smooth pixmap transformation.
    return QIcon(QString::fromLatin1(path)).pixmap(QSize(110, 110), QIcon::Normal, QIcon::Off);
}

QPropertyAnimation* linearAnimation(QObject* target, const QByteArray& property, const QVariant& from,
                                    const QVariant& to, int durationMs, QObject* parent) {
    // A null parent is passed for group members, because addAnimation makes the group their owner.
    auto* animation = new QPropertyAnimation(target, property, parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    return animation;
}

}  // namespace

VXConverterStatusView::VXConverterStatusView(QWidget* parent, VXConverterStatusDurations durations)
    : QWidget(parent),
      durations_(durations),
      arrowPixmap(symbol(":/vx_converter_window/Resources/arrow.png")),
      tickPixmap(symbol(":/vx_converter_window/Resources/tick.png")),
      backgroundColor_(VXColorPalette::light_blue) {
    setFixedSize(200, 200);
}

void VXConverterStatusView::start() {
    // A start within the success sequence of the previous batch drops that sequence: its last
    // step would otherwise report Idle while the new batch runs, letting drops and a close in.
    stopAnimations();
    // Set before setUIState, which changes only angle, opacity and colour and never the symbol.
    showArrow = true;
    setUIState(VXConverterUIStateRunning);
    // One turn from 0 to 360 degrees over spinMs, repeated forever (loop count -1) until
    // stopAnimations stops it. It is parented to the view so that stopAnimations finds it.
    auto* spin = linearAnimation(this, "angle", 0.0, 360.0, durations_.spinMs, this);
    spin->setLoopCount(-1);
    spin->start(QAbstractAnimation::DeleteWhenStopped);
}

void VXConverterStatusView::finish() {
    stopAnimations();
    showArrow = false;
    setUIState(VXConverterUIStateFinished);

    // Only the sequence below is a direct child of the view; the fade group and its members belong
    // to it, which is what lets stopAnimations reach everything.
    auto* fade = new QParallelAnimationGroup;
    fade->addAnimation(linearAnimation(this, "opacity", 1.0, 0.0, durations_.fadeMs, nullptr));
    fade->addAnimation(linearAnimation(this, "backgroundColor", QColor(VXColorPalette::light_blue), successGreen,
                                       durations_.fadeMs, nullptr));
    auto* sequence = new QSequentialAnimationGroup(this);
    sequence->addAnimation(fade);
    // Holds the success look for successMs after the fade before the sequence finishes.
    sequence->addPause(durations_.successMs);
    // Connected to the view so stopAnimations can cut it with disconnect(this); otherwise a start
    // or cancel during the sequence could still reach completeSuccess.
    connect(sequence, &QAbstractAnimation::finished, this, &VXConverterStatusView::completeSuccess);
    sequence->start(QAbstractAnimation::DeleteWhenStopped);
}

void VXConverterStatusView::completeSuccess() {
    // Idle is set first; the two fades then start from the success look and end on the idle look
    // that setUIState just set.
    showArrow = true;
    setUIState(VXConverterUIStateIdle);
    linearAnimation(this, "opacity", 0.0, 1.0, durations_.fadeMs, this)->start(QAbstractAnimation::DeleteWhenStopped);
    linearAnimation(this, "backgroundColor", successGreen, QColor(VXColorPalette::light_blue), durations_.fadeMs, this)
        ->start(QAbstractAnimation::DeleteWhenStopped);
}

void VXConverterStatusView::cancel() {
    // Stops the success sequence as well, so a cancelled view stays idle instead of turning
    // green again or changing once more when that sequence would have ended.
    stopAnimations();
    showArrow = true;
    setUIState(VXConverterUIStateIdle);
}

void VXConverterStatusView::warn() {
    stopAnimations();
    showArrow = true;
    setUIState(VXConverterUIStateIdle);
    // Set after setUIState, which would otherwise put back light blue; the amber stays until the
    // next setUIState call.
    setBackgroundColor(warningAmber);
}

void VXConverterStatusView::setUIState(VXConverterUIState state) {
    uiState_ = state;
    switch (state) {
    case VXConverterUIStateIdle:
        setAngle(0.0);
        setOpacity(1.0);
        setBackgroundColor(VXColorPalette::light_blue);
        break;
    case VXConverterUIStateRunning:
        setAngle(360.0);
        setOpacity(1.0);
        setBackgroundColor(VXColorPalette::light_blue);
        break;
    case VXConverterUIStateFinished:
        setAngle(0.0);
        setOpacity(0.0);
        setBackgroundColor(successGreen);
        break;
    }
}

void VXConverterStatusView::setAngle(double degrees) {
    angle_ = degrees;
    // Each setter schedules a repaint, so every animation step redraws the circle.
    update();
}

void VXConverterStatusView::setOpacity(double opacity) {
    opacity_ = opacity;
    update();
}

void VXConverterStatusView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void VXConverterStatusView::stopAnimations() {
    // Groups own their members, so the view's direct children are every animation it plays.
    const auto animations = findChildren<QAbstractAnimation*>(Qt::FindDirectChildrenOnly);
    for (QAbstractAnimation* animation : animations) {
        // Removes the animation's connections to the view, including finished to completeSuccess,
        // before stopping it.
        animation->disconnect(this);
        animation->stop();
    }
}

void VXConverterStatusView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setBrush(backgroundColor_);
    painter.setPen(backgroundColor_);

    // For the fixed 200-pixel size, c is (99, 99); the circle spans 19 to 178, 160 pixels across,
    // and the symbol spans 39 to 158, 120 pixels.
    const QPoint c((width() - 1) / 2, (height() - 1) / 2);
    painter.drawEllipse(QRect(QPoint(c.x() - 80, c.y() - 80), QPoint(c.x() + 79, c.y() + 79)));

    const QRect target(c.x() - 60, c.y() - 60, 120, 120);
    if (showArrow) {
        // Translates to the centre, rotates, and translates back, so the arrow turns about the
        // middle of the circle and not about the corner.
        painter.translate(c);
        painter.rotate(angle_);
        painter.translate(-c);
        // Opacity and rotation apply only to the arrow; the tick is drawn upright at full opacity.
        painter.setOpacity(opacity_);
        painter.drawPixmap(target, arrowPixmap);
    } else {
        painter.drawPixmap(target, tickPixmap);
    }
}
