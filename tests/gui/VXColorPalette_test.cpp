/*
 * Pins each VXColorPalette colour to its hex name with full alpha, and checks that each tint
 * series runs from its base colour through the 75, 50 and 25 tints to white, every step lighter
 * than the one before.
 */
#include "support/qt/VXColorPalette.h"

#include <QtTest>

// Declaring const QColor* as a metatype lets the data table hold pointers to the palette's
// constants, so each row reads the constant itself.
Q_DECLARE_METATYPE(const QColor*)

class VXColorPaletteTest : public QObject {
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void tintsLightenTheirBase_data();
    void tintsLightenTheirBase();
};

void VXColorPaletteTest::colours_data() {
    QTest::addColumn<const QColor*>("colour");
    QTest::addColumn<QString>("name");

    QTest::newRow("light_blue") << &VXColorPalette::light_blue << "#48b8e7";
    QTest::newRow("light_blue_75") << &VXColorPalette::light_blue_75 << "#76caed";
    QTest::newRow("light_blue_50") << &VXColorPalette::light_blue_50 << "#a3dcf3";
    QTest::newRow("light_blue_25") << &VXColorPalette::light_blue_25 << "#d1edf9";
    QTest::newRow("dark_blue") << &VXColorPalette::dark_blue << "#465062";
    QTest::newRow("dark_blue_75") << &VXColorPalette::dark_blue_75 << "#747c89";
    QTest::newRow("dark_blue_50") << &VXColorPalette::dark_blue_50 << "#a2a8b0";
    QTest::newRow("dark_blue_25") << &VXColorPalette::dark_blue_25 << "#d1d3d8";
    QTest::newRow("white") << &VXColorPalette::white << "#ffffff";
}

void VXColorPaletteTest::colours() {
    QFETCH(const QColor*, colour);
    QFETCH(QString, name);
    QVERIFY(colour->isValid());
    // name(QColor::HexRgb) gives lowercase #rrggbb without alpha, so alpha is checked on its own.
    QCOMPARE(colour->name(QColor::HexRgb), name);
    QCOMPARE(colour->alpha(), 255);
}

void VXColorPaletteTest::tintsLightenTheirBase_data() {
    QTest::addColumn<QList<QColor>>("fromBaseToPalest");
    QTest::newRow("light blue") << QList<QColor>{VXColorPalette::light_blue, VXColorPalette::light_blue_75,
                                                 VXColorPalette::light_blue_50, VXColorPalette::light_blue_25,
                                                 VXColorPalette::white};
    QTest::newRow("dark blue") << QList<QColor>{VXColorPalette::dark_blue, VXColorPalette::dark_blue_75,
                                                VXColorPalette::dark_blue_50, VXColorPalette::dark_blue_25,
                                                VXColorPalette::white};
}

void VXColorPaletteTest::tintsLightenTheirBase() {
    QFETCH(QList<QColor>, fromBaseToPalest);
    // Lightness must rise strictly at each step; a failure names the colour that did not get
    // lighter than the one before it.
    for (qsizetype i = 1; i < fromBaseToPalest.size(); ++i)
        QVERIFY2(fromBaseToPalest[i].lightnessF() > fromBaseToPalest[i - 1].lightnessF(),
                 qPrintable(fromBaseToPalest[i].name()));
}

QTEST_MAIN(VXColorPaletteTest)
#include "VXColorPalette_test.moc"
