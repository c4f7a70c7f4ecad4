/*
 * Checks the converter window's compiled-in resources and how its style sheet lands on real
 * widgets. Data-driven slots confirm that each resource entry exists, that images have the
 * expected sizes and pixels, that the two symbols are white on transparent, and that the licence
 * page has its preface and six licence texts. Helpers build throwaway host and child widgets and
 * compute contrast ratios. initTestCase installs style.qss application-wide before any slot runs,
 * so every widget a slot creates is polished with it; chosenFormatStandsOut swaps the sheet per
 * row and puts style.qss back after its checks.
 */
#include "support/qt/TNStyleLoader.h"
#include "support/qt/VXColorPalette.h"
#include "vx_converter_window/TNRadioButton.h"
#include "vx_converter_window/VXConverterAboutDialog.h"
#include "vx_converter_window/VXConverterFormatView.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Every name is looked up under this one resource prefix; QFile, QImage and QResource all accept
// the ":/" path directly.
QString resource(const QString& name) { return QStringLiteral(":/vx_converter_window/Resources/") + name; }

// The licence page as (heading, text up to the next heading) pairs; the part before the first
// h3 goes under an empty heading.
QList<QPair<QString, QString>> licenceSections() {
    QFile file(resource(QStringLiteral("license.html")));
    // A missing page gives an empty list, which fails both licence tests: the size check expects
    // 7, and value(0) yields an empty preface with no matching line.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    // Seeded with one empty-heading section so the text before the first h3 has somewhere to go,
    // and index 0 always exists.
    QList<QPair<QString, QString>> sections{{QString(), QString()}};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Each level-3 heading opens a new section; every other block is appended with a newline.
        // For example, blocks "Intro", h3 "zlib License", "This software…" give {("", "Intro\n"),
        // ("zlib License", "This software…\n")}.
        if (block.blockFormat().headingLevel() == 3)
            sections.append({block.text(), QString()});
        else
            sections.last().second += block.text() + QLatin1Char('\n');
    }
    return sections;
}

// The order of the tests matters: "about dialog" and "file dialog" must be matched before the
// general contains("dialog"), which catches "dialog" and "container dialog". "message box" is a
// QMessageBox, and anything else, such as "widget" or "container widget", is a plain QWidget.
std::unique_ptr<QWidget> makeHost(const QString& kind) {
    std::unique_ptr<QWidget> host;
    if (kind == QLatin1String("about dialog")) {
        host = std::make_unique<VXConverterAboutDialog>();
    } else if (kind == QLatin1String("file dialog")) {
        auto dialog = std::make_unique<QFileDialog>();
        // Without this the platform may show its own dialog, and no Qt child widgets would be
        // polished by the sheet.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        host = std::move(dialog);
    } else if (kind.contains(QLatin1String("dialog")))
        host = std::make_unique<QDialog>();
    else if (kind == QLatin1String("message box"))
        host = std::make_unique<QMessageBox>();
    else
        host = std::make_unique<QWidget>();
    // Rows that differ only by this object name expect different fonts and colours, so the name
    // decides whether the window's rules apply.
    if (kind.startsWith(QLatin1String("container"))) host->setObjectName(QStringLiteral("container"));
    return host;
}

// Any kind other than the three named gives a push button. Each child is parented to the host, so
// it is destroyed with the host's unique_ptr.
QWidget* addChild(QWidget* host, const QString& kind) {
    if (kind == QLatin1String("label")) return new QLabel(QStringLiteral("text"), host);
    if (kind == QLatin1String("radio")) return new QRadioButton(QStringLiteral(".csv"), host);
    if (kind == QLatin1String("line edit")) return new QLineEdit(QStringLiteral("run.vx"), host);
    return new QPushButton(QStringLiteral("OK"), host);
}

// WCAG's relative luminance and contrast ratio, from 1:1 (same) to 21:1 (black on white).
double luminance(const QColor& colour) {
    // Channels run from 0 to 1. White maps to 1 and black to 0, so their luminances are 1 and 0,
    // and contrast gives (1 + 0.05) / (0 + 0.05) = 21.
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // Putting the lighter colour on top makes the ratio at least 1 whatever the argument order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The middle of the button's indicator, where its dot is, in the host's coordinates.
QPoint indicatorCentre(TNRadioButton* button, QWidget* host) {
    // The option is filled as the button itself would fill it, so subElementRect returns the same
    // indicator rectangle the style paints.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
    // The point is mapped into host coordinates because the tests index the host's grabbed image
    // with it.
    return button->mapTo(host, indicator.center());
}

}  // namespace

class VXConverterResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entries_data();
    void entries();
    void imagePixels_data();
    void imagePixels();
    void symbolsAreWhiteOnTransparent_data();
    void symbolsAreWhiteOnTransparent();
    void licencePageAcknowledges_data();
    void licencePageAcknowledges();
    void licencePageTexts_data();
    void licencePageTexts();
    void styleSheetRules_data();
    void styleSheetRules();
    void messageBoxBackground();
    void chosenFormatStandsOut_data();
    void chosenFormatStandsOut();
};

void VXConverterResourcesTest::initTestCase() {
    const QString sheet = TNStyleLoader::loadStyleSheet(resource(QStringLiteral("style.qss")));
    // An empty sheet means the resource is missing or unreadable; installing it would silently
    // test unstyled widgets.
    QVERIFY(!sheet.isEmpty());
    qApp->setStyleSheet(sheet);
}

void VXConverterResourcesTest::entries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("imageSize");  // invalid: not an image
    QTest::addColumn<bool>("compressed");  // false: either way

    QTest::newRow("style.qss") << "style.qss" << QSize() << false;
    // Only this entry must be zlib-compressed; the false rows accept any storage.
    QTest::newRow("style_windows.qss") << "style_windows.qss" << QSize() << true;
    QTest::newRow("NotoSans-Regular.ttf") << "NotoSans-Regular.ttf" << QSize() << false;
    QTest::newRow("license.html") << "license.html" << QSize() << false;
    QTest::newRow("icon_app.png") << "icon_app.png" << QSize(1024, 1024) << false;
    QTest::newRow("icon_app_win.png") << "icon_app_win.png" << QSize(256, 256) << false;
    QTest::newRow("arrow.png") << "arrow.png" << QSize(288, 288) << false;
    QTest::newRow("tick.png") << "tick.png" << QSize(288, 288) << false;
    QTest::newRow("buttonExitHighlighted.png") << "buttonExitHighlighted.png" << QSize(104, 104) << false;
}

void VXConverterResourcesTest::entries() {
    QFETCH(QString, name);
    QFETCH(QSize, imageSize);
    QFETCH(bool, compressed);

    const QResource entry(resource(name));
    QVERIFY(entry.isValid());
    // The size must be nonzero, so a valid but empty entry still fails.
    QVERIFY(entry.uncompressedSize() > 0);
    if (compressed) QCOMPARE(entry.compressionAlgorithm(), QResource::ZlibCompression);
    if (imageSize.isValid()) {
        const QImage image(resource(name));
        QCOMPARE(image.size(), imageSize);
        // Every listed image must carry alpha, which the transparent-pixel checks in imagePixels
        // depend on.
        QVERIFY(image.hasAlphaChannel());
    }
}

// clang-format off
void VXConverterResourcesTest::imagePixels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("colour");

    // Only alpha is compared for this colour, because the RGB of a fully transparent pixel is not
    // checked.
    const QColor clear(0, 0, 0, 0);
    const QColor lightBlue(0x48, 0xb8, 0xe7);
    QTest::newRow("cancel button: transparent corner") << "buttonExitHighlighted.png" << QPoint(0, 0) << clear;
    QTest::newRow("cancel button: white cross centre") << "buttonExitHighlighted.png" << QPoint(52, 52)
                                                       << QColor(Qt::white);
    QTest::newRow("cancel button: light-blue disc") << "buttonExitHighlighted.png" << QPoint(52, 8) << lightBlue;
    QTest::newRow("icon: transparent margin") << "icon_app.png" << QPoint(20, 20) << clear;
    QTest::newRow("icon: dark-blue tile") << "icon_app.png" << QPoint(150, 512) << QColor(0x46, 0x50, 0x62);
    QTest::newRow("icon: light-blue circle") << "icon_app.png" << QPoint(512, 512) << lightBlue;
    QTest::newRow("small icon: light-blue circle") << "icon_app_win.png" << QPoint(128, 128) << lightBlue;
}
// clang-format on

void VXConverterResourcesTest::imagePixels() {
    QFETCH(QString, name);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, colour);

    // Converting to a fixed non-premultiplied format lets pixelColor report straight channel
    // values, whatever format the PNG loaded in.
    const QImage image = QImage(resource(name)).convertToFormat(QImage::Format_ARGB32);
    const QColor seen = image.pixelColor(pixel);
    QCOMPARE(seen.alpha(), colour.alpha());
    // rgb() drops alpha, and RGB is compared only when the expected pixel is visible.
    if (colour.alpha() > 0) QCOMPARE(seen.rgb(), colour.rgb());
}

void VXConverterResourcesTest::symbolsAreWhiteOnTransparent_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("arrow") << "arrow.png";
    QTest::newRow("tick") << "tick.png";
}

void VXConverterResourcesTest::symbolsAreWhiteOnTransparent() {
    QFETCH(QString, name);
    const QImage image = QImage(resource(name)).convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int clear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Fully transparent pixels may hold any RGB. Every other pixel, partly transparent
            // ones included, must be pure white, but only fully opaque ones add to opaque.
            if (qAlpha(p) == 0) {
                ++clear;
                continue;
            }
            if (qAlpha(p) == 255) ++opaque;
            QVERIFY2(qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255,
                     qPrintable(QStringLiteral("coloured pixel at %1,%2").arg(x).arg(y)));
        }
    }
    // For a 288×288 symbol, all is 82944, so more than 4147 pixels must be opaque and more than
    // 41472 must be clear.
    const int all = image.width() * image.height();
    QVERIFY(opaque > all / 20);  // a real symbol, not a speck
    QVERIFY(clear > all / 2);
}

// clang-format off
void VXConverterResourcesTest::licencePageAcknowledges_data() {
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("licence");
    QTest::newRow("Qt") << "Qt" << "GNU Lesser General Public License, version 3";
    QTest::newRow("zlib") << "zlib" << "zlib License";
    QTest::newRow("Cap'n Proto") << "Cap'n Proto" << "MIT License";
    QTest::newRow("HDF5") << "HDF5" << "BSD-style";
    QTest::newRow("Noto Sans") << "Noto Sans" << "SIL Open Font License";
}
// clang-format on

void VXConverterResourcesTest::licencePageAcknowledges() {
    QFETCH(QString, component);
    QFETCH(QString, licence);

    // value(0) gives an empty pair if no sections were read, so the search finds no line.
    const QString preface = licenceSections().value(0).second;
    QStringList lines;
    for (const QString& line : preface.split(QLatin1Char('\n')))
        if (line.startsWith(component + QLatin1Char(' ')) || line.startsWith(component + QLatin1Char(',')))
            lines << line;
    // Exactly one preface line per component, so a duplicate mention fails as well as a missing
    // one.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(licence), qPrintable(lines.first()));
    QVERIFY(preface.contains(QLatin1String("source code")));  // the offer of source
}

// clang-format off
void VXConverterResourcesTest::licencePageTexts_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("phrase");

    QTest::newRow("LGPL") << 1 << "GNU Lesser General Public License, version 3"
                          << "This version of the GNU Lesser General Public License incorporates";
    QTest::newRow("GPL") << 2 << "GNU General Public License, version 3"
                         << "TERMS AND CONDITIONS";
    QTest::newRow("zlib") << 3 << "zlib License" << "This software is provided 'as-is'";
    QTest::newRow("MIT") << 4 << "MIT License (Cap'n Proto)" << "Permission is hereby granted, free of charge";
    QTest::newRow("HDF5") << 5 << "HDF5 License (BSD-style)" << "Redistribution and use in source and binary forms";
    QTest::newRow("OFL") << 6 << "SIL Open Font License, version 1.1 (Noto Sans)" << "PERMISSION & CONDITIONS";
}
// clang-format on

void VXConverterResourcesTest::licencePageTexts() {
    QFETCH(int, index);
    QFETCH(QString, heading);
    QFETCH(QString, phrase);

    const auto sections = licenceSections();
    QCOMPARE(sections.size(), 7);  // the preface and six licence texts
    QCOMPARE(sections[index].first, heading);
    QVERIFY2(sections[index].second.contains(phrase), qPrintable(heading));
    // A bare heading with a reference would hold only a line or two, well under 900 characters.
    QVERIFY(sections[index].second.size() > 900);  // the whole text, not a pointer to it
}

// clang-format off
void VXConverterResourcesTest::styleSheetRules_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("child");
    QTest::addColumn<int>("pixelSize");  // 0: not set by the sheet; -1: font left in points
    QTest::addColumn<bool>("white");
    QTest::addColumn<bool>("notoSans");

    QTest::newRow("window label") << "container widget" << "label" << 22 << true << true;
    QTest::newRow("window radio button") << "container widget" << "radio" << 18 << true << true;
    QTest::newRow("window button") << "container widget" << "button" << 0 << true << true;
    QTest::newRow("options dialog label") << "container dialog" << "label" << 15 << true << true;
    QTest::newRow("options dialog radio button") << "container dialog" << "radio" << 13 << true << true;
    QTest::newRow("options dialog button") << "container dialog" << "button" << 18 << true << true;
    QTest::newRow("about dialog button") << "about dialog" << "button" << 18 << true << false;
    QTest::newRow("message box button") << "message box" << "button" << 18 << true << false;
    // Qt's own dialogs keep the platform's look: white would vanish on their light buttons.
    QTest::newRow("standard dialog's button") << "dialog" << "button" << -1 << false << false;
    QTest::newRow("file dialog's button") << "file dialog" << "button" << -1 << false << false;
    QTest::newRow("file dialog's line edit") << "file dialog" << "line edit" << -1 << false << false;
    QTest::newRow("message box label") << "message box" << "label" << -1 << true << false;
    QTest::newRow("label outside the window") << "widget" << "label" << -1 << false << false;
}
// clang-format on

void VXConverterResourcesTest::styleSheetRules() {
    QFETCH(QString, host);
    QFETCH(QString, child);
    QFETCH(int, pixelSize);
    QFETCH(bool, white);
    QFETCH(bool, notoSans);

    auto parent = makeHost(host);
    QWidget* widget = addChild(parent.get(), child);
    // Polishing applies the application style sheet in the context of the child's parent chain
    // before its font and palette are read.
    widget->ensurePolished();

    // 0 skips the size check; -1 is what QFont::pixelSize returns when the size was set in points,
    // so those rows check the sheet set no pixel size.
    if (pixelSize != 0) QCOMPARE(widget->font().pixelSize(), pixelSize);
    QCOMPARE(widget->palette().color(widget->foregroundRole()) == QColor(Qt::white), white);
    QCOMPARE(widget->font().family() == QLatin1String("Noto Sans"), notoSans);
}

void VXConverterResourcesTest::messageBoxBackground() {
    QMessageBox box;
    box.ensurePolished();
    // The message box's own background role must take this colour from the sheet, independently of
    // its children.
    QCOMPARE(box.palette().color(box.backgroundRole()), QColor(0x46, 0x50, 0x62));
}

// The format view on the window's dark blue, drawn into an image: the chosen button's dot stands
// out from the window and from an unchosen button, under either style sheet, enabled or locked.
void VXConverterResourcesTest::chosenFormatStandsOut_data() {
    QTest::addColumn<QStringList>("sheets");
    QTest::addColumn<bool>("enabled");

    const QStringList own{"style.qss"};
    const QStringList windows{"style.qss", "style_windows.qss"};
    QTest::newRow("style.qss") << own << true;
    QTest::newRow("style.qss, locked during a batch") << own << false;
    QTest::newRow("with style_windows.qss") << windows << true;
    QTest::newRow("with style_windows.qss, locked") << windows << false;
}

void VXConverterResourcesTest::chosenFormatStandsOut() {
    QFETCH(QStringList, sheets);
    QFETCH(bool, enabled);

    QString sheet;
    // The Windows sheet is appended after style.qss, so its rules come later in the combined text.
    for (const QString& name : sheets) sheet += TNStyleLoader::loadStyleSheet(resource(name));
    qApp->setStyleSheet(sheet);
    QWidget host;
    host.setObjectName(QStringLiteral("container"));
    // The host fills with the window palette, so the grab shows dark blue wherever the view does
    // not paint; the pixel at (1,1) checks that.
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, VXColorPalette::dark_blue);
    host.setPalette(palette);
    auto* layout = new QVBoxLayout(&host);
    auto* view = new VXConverterFormatView;
    view->addFormat(QStringLiteral("csv"), DEVezoVerurizurFormatCSV);
    view->addFormat(QStringLiteral("npy"), DEVezoVerurizurFormatNumPy);
    // npy, added second, is chosen; the test takes the second button found as the chosen one and
    // the first as the unchosen one.
    view->setFormat(DEVezoVerurizurFormatNumPy);
    layout->addWidget(view);
    const QList<TNRadioButton*> buttons = view->findChildren<TNRadioButton*>();
    QCOMPARE(buttons.size(), qsizetype(2));
    // A false row disables both buttons, as when the view is locked during a batch.
    for (TNRadioButton* button : buttons) button->setEnabled(enabled);
    // Sizing to the hint makes the layout place both buttons before the grab, so the indicator
    // points fall inside the image.
    host.resize(host.sizeHint());
    const QImage image = host.grab().toImage();

    const QColor background = image.pixelColor(1, 1);
    QCOMPARE(background, QColor(VXColorPalette::dark_blue));
    const QColor chosen = image.pixelColor(indicatorCentre(buttons[1], &host));
    const QColor other = image.pixelColor(indicatorCentre(buttons[0], &host));
    // The measured colours go into the failure message so a failing row shows which colours fell
    // short.
    const QByteArray seen = QStringLiteral("chosen %1, other %2").arg(chosen.name(), other.name()).toLatin1();
    // Both pairs need a ratio of at least 3:1: the chosen dot against the background and against
    // the unchosen dot.
    QVERIFY2(contrast(chosen, background) >= 3.0, seen.constData());
    QVERIFY2(contrast(chosen, other) >= 3.0, seen.constData());

    // Restores the sheet initTestCase installed, so the application is left in the state the other
    // slots assume.
    qApp->setStyleSheet(TNStyleLoader::loadStyleSheet(resource(QStringLiteral("style.qss"))));
}

// QTEST_MAIN creates a full QApplication, which the widgets, style sheets and grabbing here
// require.
QTEST_MAIN(VXConverterResourcesTest)
#include "vxconverter_resources_test.moc"
