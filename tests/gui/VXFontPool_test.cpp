/*
 * Checks that the font pool holds the bundled Noto Sans with antialiasing preferred, and that
 * loadFont replaces a font only when the file registers as a font. Each loadFont row starts from
 * an italic 31-point sentinel font, so an untouched font and a replaced one can be told apart. An
 * empty family column marks the rows where the call must warn and leave the font alone.
 */
#include "support/qt/VXFontPool.h"

#include <QRegularExpression>
#include <QtTest>

namespace {
const QString bundledFont = QStringLiteral(":/vx_converter_window/Resources/NotoSans-Regular.ttf");
const QString sentinelFamily = QStringLiteral("Sentinel Family");
}  // namespace

class VXFontPoolTest : public QObject {
    Q_OBJECT

private slots:
    void poolHoldsBundledFont();
    void loadFont_data();
    void loadFont();
};

void VXFontPoolTest::poolHoldsBundledFont() {
    const QFont& font = VXFontPool::instance().regularFont();
    QCOMPARE(font.family(), QStringLiteral("Noto Sans"));
    QCOMPARE(font.styleStrategy(), QFont::PreferAntialias);
    QVERIFY(!font.italic());
}

void VXFontPoolTest::loadFont_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("family");  // empty: the font must stay as it was

    QTest::newRow("bundled font") << bundledFont << QStringLiteral("Noto Sans");
    QTest::newRow("missing file") << QStringLiteral(":/no/such/font.ttf") << QString();
    QTest::newRow("not a font") << QStringLiteral(":/vx_converter_window/Resources/style.qss") << QString();
}

void VXFontPoolTest::loadFont() {
    QFETCH(QString, path);
    QFETCH(QString, family);

    // The sentinel's family, its size of 31 and its italics all differ from what a loaded font
    // gets, so any change made by loadFont shows.
    QFont font(sentinelFamily, 31);
    font.setItalic(true);
    // This is set before the call because ignoreMessage only matches messages that come later, and
    // QtTest then also fails the row if no matching warning appears.
    if (family.isEmpty()) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot register"));

    VXFontPool::loadFont(font, path);

    if (family.isEmpty()) {
        QCOMPARE(font.family(), sentinelFamily);
        QCOMPARE(font.pointSize(), 31);
        QVERIFY(font.italic());
    } else {
        QCOMPARE(font.family(), family);
        QCOMPARE(font.styleStrategy(), QFont::PreferAntialias);
        QVERIFY(!font.italic());
        QVERIFY(font.pointSize() != 31);  // back to the application's default size
    }
}

QTEST_MAIN(VXFontPoolTest)
#include "VXFontPool_test.moc"
