/*
 * Checks the About dialog against its own widgets and resources. Each test builds a fresh dialog
 * and finds its children by type, not by name, then compares the rich text, tab titles, icon
 * pixmap size, license browser and fixed geometry. initTestCase sets the application name before
 * any dialog exists, and the expected heading and title contain that same name. The last test also
 * runs the command-line executable and reads the manual page, so all three version displays are
 * compared with the build's VX_PROJECT_VERSION.
 */
#include "vx_converter_window/VXConverterAboutDialog.h"

#include "support/qt/TNAppVersion.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

namespace {

// The label of the "About" tab that carries the rich text (the other one holds the icon).
QLabel* aboutLabel(const VXConverterAboutDialog& dialog) {
    // Takes the first label whose pixmap is null, which relies on the icon being the only label
    // with a pixmap; another text label would make the choice depend on child order.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->pixmap().isNull()) return label;
    // Null when every label holds a pixmap, so each caller verifies the result before using it.
    return nullptr;
}

}  // namespace

class VXConverterAboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aboutText_data();
    void aboutText();
    void titleAndTabs();
    void licensePageLoaded();
    void fixedSize();
    void closeButtonClosesAndDeletes();
    void oneVersionEverywhere();
};

void VXConverterAboutDialogTest::initTestCase() {
    // Runs once before all tests, so every dialog built afterwards sees this name.
    QCoreApplication::setApplicationName(QStringLiteral("VX File Converter"));
}

// One row per fragment the rich-text label must contain, and aboutText runs once for each row.
void VXConverterAboutDialogTest::aboutText_data() {
    QTest::addColumn<QString>("fragment");

    QTest::newRow("application name") << "<h3>VX File Converter</h3>";
    // The trailing break forces the full version to end right there, so a longer version with this
    // one as its prefix fails.
    QTest::newRow("application version") << TNAppVersion::getAppVersion().asFullString() + "<br />";
    // Adjacent string literals join with the version macro at compile time, so this row follows
    // the build's version.
    QTest::newRow("reader version") << "dadirezerovo version: " VX_PROJECT_VERSION;
    QTest::newRow("year of the notice") << "2024";
    // Only the start of the link is checked, which leaves the address itself free.
    QTest::newRow("contact link") << "Contact us: <a href=\"mailto:";
}

void VXConverterAboutDialogTest::aboutText() {
    QFETCH(QString, fragment);

    VXConverterAboutDialog dialog;
    QLabel* label = aboutLabel(dialog);
    QVERIFY(label);
    // The label must be rich text; as plain text, the markup in the fragments would be shown
    // literally.
    QCOMPARE(label->textFormat(), Qt::RichText);
    // On failure the whole label text is printed, showing what was found instead.
    QVERIFY2(label->text().contains(fragment), qPrintable(label->text()));
}

void VXConverterAboutDialogTest::titleAndTabs() {
    VXConverterAboutDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About VX File Converter"));
    auto* tabs = dialog.findChild<QTabWidget*>();
    QVERIFY(tabs);
    // Exactly two tabs, with About first and License second.
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("About"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("License"));

    // The icon, drawn at 64 x 64 from the 1024 x 1024 resource.
    QLabel* icon = nullptr;
    // The loop never stops early, so if several labels had pixmaps the last one would be checked.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->pixmap().isNull()) icon = label;
    QVERIFY(icon);
    // The pixmap's own size is compared, not the label's, so layout margins have no effect.
    QCOMPARE(icon->pixmap().size(), QSize(64, 64));
}

void VXConverterAboutDialogTest::licensePageLoaded() {
    // The same resource is read directly and rendered through QTextDocument, so both sides go
    // through the same HTML-to-plain-text conversion.
    QFile page(QStringLiteral(":/vx_converter_window/Resources/license.html"));
    QVERIFY(page.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextDocument expected;
    expected.setHtml(QString::fromUtf8(page.readAll()));
    // Guards against a missing or empty page, where two empty texts would compare equal.
    QVERIFY(!expected.toPlainText().isEmpty());

    VXConverterAboutDialog dialog;
    auto* browser = dialog.findChild<QTextBrowser*>();
    QVERIFY(browser);
    QCOMPARE(browser->toPlainText(), expected.toPlainText());
    QVERIFY(browser->isReadOnly());
}

void VXConverterAboutDialogTest::fixedSize() {
    VXConverterAboutDialog dialog;
    // Geometry is read only after the window is exposed, so sizing done on show has already taken
    // effect.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize size = dialog.size();
    // Both sides must exceed the 64-pixel icon, so a collapsed dialog fails here.
    QVERIFY(size.width() > 64 && size.height() > 64);
    QCOMPARE(dialog.minimumSize(), size);
    QCOMPARE(dialog.maximumSize(), size);
    // Equal minimum and maximum sizes clamp a larger resize request back to the fixed size.
    dialog.resize(size + QSize(200, 150));
    QCOMPARE(dialog.size(), size);
}

void VXConverterAboutDialogTest::closeButtonClosesAndDeletes() {
    // QPointer turns null when the dialog is deleted, and that is how deletion is observed at the
    // end.
    QPointer<VXConverterAboutDialog> dialog = new VXConverterAboutDialog;
    // open() shows the dialog window-modal and returns at once, so the test can go on clicking.
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QPushButton* close = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // The Close button rejects the dialog rather than accepting it.
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // Runs pending deferred deletions; the pointer is null afterwards only if closing scheduled
    // the dialog's deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog.isNull());
}

// The About box, vxconvert --version and the manual page's header all show the project's version.
void VXConverterAboutDialogTest::oneVersionEverywhere() {
    const QString project = QStringLiteral(VX_PROJECT_VERSION);
    // Matches three dot-separated numbers, and only the first match in each text is compared.
    const QRegularExpression number(QStringLiteral("\\d+\\.\\d+\\.\\d+"));

    QProcess vxconvert;
    vxconvert.start(QStringLiteral(VXCONVERT_EXE), {QStringLiteral("--version")});
    // Waits at most a minute, so a stuck process fails the test instead of hanging it.
    QVERIFY(vxconvert.waitForFinished(60000));
    QCOMPARE(vxconvert.exitCode(), 0);
    // The output must match exactly, including a single trailing newline.
    QCOMPARE(QString::fromUtf8(vxconvert.readAllStandardOutput()), "vxconvert " + project + "\n");

    QFile page(QStringLiteral(VX_MANUAL_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly | QIODevice::Text));
    // Only the manual page's first line is read, which must be its .TH header.
    const QString header = QString::fromUtf8(page.readLine());
    QVERIFY2(header.startsWith(QStringLiteral(".TH VXCONVERT 1 ")), qPrintable(header));
    QCOMPARE(number.match(header).captured(), project);

    VXConverterAboutDialog dialog;
    QLabel* label = aboutLabel(dialog);
    QVERIFY(label);
    const QString text = label->text();
    // Keeps the text after the first heading close up to the next break, e.g. "</h3>AB 1.2.3<br
    // />" gives "AB 1.2.3", whose number is 1.2.3.
    const QString application = text.section(QStringLiteral("</h3>"), 1).section(QStringLiteral("<br />"), 0, 0);
    QCOMPARE(number.match(application).captured(), project);
    // The "<" after the version makes the version end there, so 1.2.3 cannot pass inside 1.2.30.
    QVERIFY2(text.contains("dadirezerovo version: " + project + "<"), qPrintable(text));
}

QTEST_MAIN(VXConverterAboutDialogTest)
#include "VXConverterAboutDialog_test.moc"
