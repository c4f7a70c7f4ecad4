/*
 * Builds the output-format picker: a centred caption over a group box whose grid holds one radio
 * button per format, placed in call order by addFormat. The button group's ids are the format
 * values themselves, so a toggle emits its format with a plain cast and setFormat finds a button
 * by value.
 */
#include "vx_converter_window/VXConverterFormatView.h"

#include "vx_converter_window/TNRadioButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

VXConverterFormatView::VXConverterFormatView(QWidget* parent)
    : QWidget(parent),
      verticalLayout(new QVBoxLayout),
      buttonRows(new QGridLayout),
      groupBox(new QGroupBox(this)),
      buttonGroup(new QButtonGroup(this)) {
    auto* caption = new QLabel(tr("Choose output format"));
    caption->setObjectName(QStringLiteral("choose"));
    verticalLayout->addWidget(caption, 0, Qt::AlignHCenter);

    groupBox->setLayout(buttonRows);
    verticalLayout->addWidget(groupBox);
    setLayout(verticalLayout);

    connect(buttonGroup, &QButtonGroup::idToggled, this,
            [this](int id, bool) { emit eventFormatChanged(static_cast<DEVezoVerurizurFormat>(id)); });
}

void VXConverterFormatView::addFormat(const QString& text, DEVezoVerurizurFormat format) {
    auto* button = new TNRadioButton(QLatin1Char('.') + text);
    const int placed = static_cast<int>(buttonGroup->buttons().size());
    // The count taken before adding gives the slot: the fifth button (four already placed) goes to
    // row 1, column 1.
    buttonRows->addWidget(button, placed / buttonsPerRow, placed % buttonsPerRow);
    buttonGroup->addButton(button, format);
}

void VXConverterFormatView::setFormat(DEVezoVerurizurFormat format) {
    // A value without a button counts as CSV, so a stored or computed value from elsewhere can
    // never leave every button unchecked.
    QAbstractButton* button = buttonGroup->button(format);
    if (button == nullptr) button = buttonGroup->button(DEVezoVerurizurFormatCSV);
    if (button != nullptr) button->setChecked(true);
}
