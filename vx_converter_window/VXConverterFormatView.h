#pragma once

#include "engine/writers/output_format.h"

#include <QMetaType>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QGridLayout;
class QVBoxLayout;

Q_DECLARE_METATYPE(DEVezoVerurizurFormat)

// The "Choose output format" caption over rows of radio buttons, one per output format.
class VXConverterFormatView : public QWidget {
    Q_OBJECT

public:
    explicit VXConverterFormatView(QWidget* parent = nullptr);

    // Appends a button labelled "." + text for `format`, after the others, in rows of three.
    void addFormat(const QString& text, DEVezoVerurizurFormat format);
    // Checks the button of `format`; a value outside the formats checks CSV.
    void setFormat(DEVezoVerurizurFormat format);

signals:
    // On every toggle, for the button unchecked as well as the one checked.
    void eventFormatChanged(DEVezoVerurizurFormat format);

private:
    // As many as fit the window's width with the longest extensions.
    static constexpr int buttonsPerRow = 3;

    QVBoxLayout* verticalLayout;
    QGridLayout* buttonRows;
    QGroupBox* groupBox;
    QButtonGroup* buttonGroup;
};
