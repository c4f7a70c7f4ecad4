#pragma once

#include <QRadioButton>

// A radio button that never draws the platform's focus ring around itself.
class TNRadioButton : public QRadioButton {
    Q_OBJECT

public:
    explicit TNRadioButton(QWidget* parent = nullptr);
    explicit TNRadioButton(const QString& text, QWidget* parent = nullptr);
};
