#pragma once

#include <QLineEdit>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QValidator;

// A one-line numeric entry that tolerates typographic signs and digit separators. The validator
// judges the cleaned text; a committed entry becomes the fixup callback's rendering of it, or the
// last good text (the old text) when the entry is not a number.
class TNValueField : public QLineEdit {
    Q_OBJECT

public:
    using Fixup = std::function<QString(const QString&)>;

    explicit TNValueField(QWidget* parent = nullptr);

    // Hides QLineEdit::setText: every change made in code goes through here and becomes the old
    // text, and the caret stays at its index (clamped to the new length).
    virtual void setText(const QString& text);
    void setValue(int value);
    void setValue(double value, char format, int precision);

    // The field takes ownership of `validator`; `fixup` replaces any earlier callback.
    void setValidator(QValidator* validator, Fixup fixup);

    bool hasAcceptableInput() const;
    // Restores the old text if the entry is not a number, then shows the callback's rendering of
    // the cleaned entry.
    void fixup();

    void setToOldText();
    QString oldText() const { return lastGoodText; }

    std::optional<double> toDouble() const;
    std::optional<std::int64_t> toInteger() const;

signals:
    void eventClicked();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Fixup fixupCallback;
    QString lastGoodText;
};
