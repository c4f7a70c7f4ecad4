/*
 * Both constructors switch off the macOS focus rectangle, so no focus ring is drawn.
 */
#include "vx_converter_window/TNRadioButton.h"

TNRadioButton::TNRadioButton(QWidget* parent) : QRadioButton(parent) { setAttribute(Qt::WA_MacShowFocusRect, false); }

TNRadioButton::TNRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    setAttribute(Qt::WA_MacShowFocusRect, false);
}
