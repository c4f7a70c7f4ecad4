#include "vx_converter_window/VXConverterFormatView.h"

#include "vx_converter_window/TNRadioButton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

VXConverterFormatView::VXConverterFormatView(QWidget* parent)
    : QWidget(parent),
      verticalLayout(new QVBoxLayout),
      horizontalLayout(new QHBoxLayout),
      groupBox(new QGroupBox(this)),
      buttonGroup(new QButtonGroup(this)) {
    auto* caption = new QLabel(tr("Choose output format"));
    caption->setObjectName(QStringLiteral("choose"));
    verticalLayout->addWidget(caption, 0, Qt::AlignHCenter);

    groupBox->setLayout(horizontalLayout);
    verticalLayout->addWidget(groupBox);
    setLayout(verticalLayout);

    connect(buttonGroup, &QButtonGroup::idToggled, this,
            [this](int id, bool) { emit eventFormatChanged(static_cast<DEVezoVerurizurFormat>(id)); });
}

void VXConverterFormatView::addFormat(const QString& text, DEVezoVerurizurFormat format) {
    auto* button = new TNRadioButton(QLatin1Char('.') + text);
    horizontalLayout->addWidget(button);
    buttonGroup->addButton(button, format);
}

void VXConverterFormatView::setFormat(DEVezoVerurizurFormat format) {
    // A value without a button counts as CSV, so a stored or computed value from elsewhere can
    // never leave every button unchecked.
    QAbstractButton* button = buttonGroup->button(format);
    if (button == nullptr) button = buttonGroup->button(DEVezoVerurizurFormatCSV);
    if (button != nullptr) button->setChecked(true);
}
