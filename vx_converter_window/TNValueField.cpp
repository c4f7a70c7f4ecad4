#include "vx_converter_window/TNValueField.h"

#include "support/core/vx_string.h"

#include <QBrush>
#include <QColor>
#include <QKeyEvent>
#include <QPalette>
#include <QValidator>

#include <utility>

namespace {

vx::string utf8(const QString& text) { return text.toStdString(); }

bool isNumeric(const QString& text) { return utf8(text).is_valid_numeric_string(); }

QString cleaned(const QString& text) { return QString::fromStdString(vx::string::sanitize_numeric_string(utf8(text))); }

// Keys a window shortcut must not take from a focused field: Escape restores the field, and
// arrows and signs belong to the number being typed.
bool isFieldKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Minus ||
           key == Qt::Key_Plus;
}

}  // namespace

TNValueField::TNValueField(QWidget* parent) : QLineEdit(parent) {
    setAttribute(Qt::WA_StyledBackground, true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        home(false);
        lastGoodText = text();
    });
}

void TNValueField::setText(const QString& text) {
    lastGoodText = text;
    const int caret = cursorPosition();
    QLineEdit::setText(text);
    setCursorPosition(caret);
}

void TNValueField::setValue(int value) {
    setText(QString::number(value));
    lastGoodText = text();
}

void TNValueField::setValue(double value, char format, int precision) {
    setText(QString::number(value, format, precision));
}

void TNValueField::setValidator(QValidator* validator, Fixup fixup) {
    validator->setParent(this);
    QLineEdit::setValidator(validator);
    fixupCallback = std::move(fixup);
}

bool TNValueField::hasAcceptableInput() const {
    if (!isNumeric(text())) return false;
    const QValidator* validator = QLineEdit::validator();
    if (!validator) return true;
    QString input = cleaned(text());
    int position = cursorPosition();
    return validator->validate(input, position) == QValidator::Acceptable;
}

void TNValueField::fixup() {
    if (!isNumeric(text())) setText(lastGoodText);
    const QString entry = cleaned(text());
    // Without a callback the cleaned entry itself is the rendering.
    setText(fixupCallback ? fixupCallback(entry) : entry);
}

void TNValueField::setToOldText() { setText(lastGoodText); }

std::optional<double> TNValueField::toDouble() const { return utf8(text()).to_double(); }

std::optional<std::int64_t> TNValueField::toInteger() const { return utf8(text()).to_integer(); }

bool TNValueField::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        if (isFieldKey(static_cast<QKeyEvent*>(event)->key())) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // A key the line edit leaves unaccepted (Tab among them) still travels on to the parent.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Accepted, so that the dialog around the field does not close as well.
            key->accept();
            setText(lastGoodText);
            clearFocus();
        } else {
            keyPressEvent(key);
        }
        return true;
    }
    return QLineEdit::event(event);
}

void TNValueField::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return;
    if (text().isEmpty())
        setText(lastGoodText);
    else
        fixup();
    // Accepted, so that the Return never reaches a default button of the enclosing dialog.
    event->accept();
    clearFocus();
}

void TNValueField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!hasAcceptableInput()) fixup();
    event->accept();
}

void TNValueField::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    emit eventClicked();
}

void TNValueField::mouseDoubleClickEvent(QMouseEvent* event) {
    selectAll();
    event->accept();
}

void TNValueField::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void TNValueField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    QPalette adjusted = palette();
    adjusted.setBrush(QPalette::Active, QPalette::PlaceholderText, QBrush(QColor::fromRgbF(0.67f, 0.67f, 0.67f)));
    adjusted.setBrush(QPalette::Inactive, QPalette::PlaceholderText, QBrush(QColor(0xa2, 0xa7, 0xb0)));
    // The palette change this causes comes back here and finds the colours already in place.
    if (adjusted != palette()) setPalette(adjusted);
}
