#include "vx_converter_window/VXConverterAboutDialog.h"

#include "support/core/version.h"
#include "support/qt/TNAppVersion.h"
#include "vx_converter_window/VXConverterLinks.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// The notice carries the year of this release, not the current one.
constexpr int noticeYear = 2024;

// The translated pieces go through the dialog's tr so that translations are looked up under that
// class; %1 in the link takes the address twice, once as the mailto target and once as the visible
// text.
QString aboutText() {
    const QString address = QString::fromLatin1(VXConverterLinks::supportEmail);
    return QStringLiteral("<h3>") + QCoreApplication::applicationName() + QStringLiteral("</h3>") +
           TNAppVersion::getAppVersion().asFullString() + QStringLiteral("<br />") +
           VXConverterAboutDialog::tr("dadirezerovo version: ") + QString::fromStdString(vxfr::vx_version_string()) +
           QStringLiteral("<p>") +
           VXConverterAboutDialog::tr("Copyright \u00A9 %1 Varden Instruments. All rights reserved.").arg(noticeYear) +
           QStringLiteral("</p><p>") + VXConverterAboutDialog::tr("Contact us: ") +
           QStringLiteral("<a href=\"mailto:%1\">%1</a></p>").arg(address);
}

QWidget* aboutPage() {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(5, 0, 5, 0);

    auto* icon = new QLabel;
    icon->setPixmap(QIcon(QStringLiteral(":/vx_converter_window/Resources/icon_app.png"))
                        .pixmap(QSize(64, 64), QIcon::Normal, QIcon::Off));
    row->addWidget(icon);

    auto* text = new QLabel(aboutText());
    text->setTextFormat(Qt::RichText);
    // Without this the label would only emit linkActivated; with it a click hands the mail link to
    // the system's handler.
    text->setOpenExternalLinks(true);
    row->addWidget(text);
    return page;
}

QWidget* licensePage() {
    auto* browser = new QTextBrowser;
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    // Only mouse clicks on links are allowed, so the licence text itself cannot be selected or
    // edited.
    browser->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    browser->setOpenExternalLinks(true);
    browser->setReadOnly(true);
    browser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A page that cannot be opened leaves the tab empty; the dialog still opens.
    QFile page(QStringLiteral(":/vx_converter_window/Resources/license.html"));
    if (page.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream stream(&page);
        browser->setHtml(stream.readAll());
        page.close();
    }
    return browser;
}

}  // namespace

VXConverterAboutDialog::VXConverterAboutDialog(QWidget* parent) : QDialog(parent), tabWidget(new QTabWidget(this)) {
    // Clearing this hint removes the context help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("About %1").arg(QCoreApplication::applicationName()));
    // Because the dialog frees itself on close, a caller must not use its pointer once the dialog
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);

    // addTab reparents each page to the tab widget, which then owns it.
    tabWidget->addTab(aboutPage(), tr("About"));
    tabWidget->addTab(licensePage(), tr("License"));

    auto* tabs = new QHBoxLayout;
    tabs->addWidget(tabWidget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // A style sheet set on the button box also reaches its child buttons.
    buttons->setStyleSheet(QStringLiteral("background-color: #4b86fb"));
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout(this);
    column->addLayout(tabs);
    column->addWidget(buttons);

    // adjustSize must come first: it sizes the dialog to its contents, and setFixedSize then locks
    // that size so the user cannot resize it.
    adjustSize();
    setFixedSize(size());
}
