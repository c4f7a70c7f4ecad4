#pragma once

#include "engine/output_format.h"

#include <QMetaType>
#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QVBoxLayout;

Q_DECLARE_METATYPE(DEVezoVerurizurFormat)

// The "Choose output format" caption over a row of radio buttons, one per output format.
class VXConverterFormatView : public QWidget {
    Q_OBJECT

public:
    explicit VXConverterFormatView(QWidget* parent = nullptr);

    // Appends a button labelled "." + text for `format`.
    void addFormat(const QString& text, DEVezoVerurizurFormat format);
    // Checks the button of `format`; a value outside the formats checks CSV.
    void setFormat(DEVezoVerurizurFormat format);

signals:
    // On every toggle, for the button unchecked as well as the one checked.
    void eventFormatChanged(DEVezoVerurizurFormat format);

private:
    QVBoxLayout* verticalLayout;
    QHBoxLayout* horizontalLayout;
    QGroupBox* groupBox;
    QButtonGroup* buttonGroup;
};
