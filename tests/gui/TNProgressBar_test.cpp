/*
 * Drives TNProgressBar through its properties and checks the pixels it paints. Each test builds a
 * bar with makeBar, sets range, value, offset or type, then either reads the middle pixel row with
 * progressRun or samples single pixels, so expected numbers are columns of the 180-pixel bar. The
 * animated cases wait on targetValue or offset with QTRY timeouts, and animationOf finds the child
 * QPropertyAnimation on offset. The red palette background marks any pixel the bar leaves
 * unpainted.
 */
#include "vx_converter_window/TNProgressBar.h"

#include <QPropertyAnimation>
#include <QtTest>

#include <memory>

namespace {

// Track and fill differ from each other and from behind, so one grabbed pixel tells which of the
// three showed through.
const QColor track(0x6b, 0x73, 0x81);
const QColor fill(0xb5, 0xba, 0xbf);
const QColor behind(0xff, 0x00, 0x00);  // what shows where the bar paints nothing

// Sized and coloured as the main window has it: 180 x 10, 0 to 100.
std::unique_ptr<TNProgressBar> makeBar(TNProgressBar::ProgressType type) {
    auto bar = std::make_unique<TNProgressBar>();
    bar->setFixedSize(180, 10);
    bar->setRange(0, 100);
    bar->setBackgroundColor(track);
    bar->setProgressColor(fill);
    bar->setProgressType(type);
    bar->setBorderRadius(0);
    // Painting the background role red makes any pixel the bar leaves uncovered, such as a cut
    // corner, read as behind rather than as track.
    QPalette palette = bar->palette();
    palette.setColor(bar->backgroundRole(), behind);
    bar->setPalette(palette);
    return bar;
}

struct Run {
    int first = -1;  // first column painted in the progress colour
    int count = 0;   // columns painted in the progress colour
};

// Progress-coloured columns along the middle row; they must form one unbroken run.
Run progressRun(TNProgressBar& bar) {
    // Only the middle row, y = 5 for the 10-pixel bar, is read, and a pixel counts only if its
    // colour equals fill exactly.
    const QImage image = bar.grab().toImage();
    Run run;
    int last = -1;
    bool unbroken = true;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, image.height() / 2).rgb() != fill.rgb()) continue;
        if (run.first < 0)
            run.first = x;
        else if (x != last + 1)
            unbroken = false;
        last = x;
        ++run.count;
    }
    // A gap in the run sets count to -1, which no expected count matches, so a split fill fails
    // the comparison; with no fill pixels at all, first stays -1 and count 0.
    if (!unbroken) run.count = -1;
    return run;
}

QPropertyAnimation* animationOf(TNProgressBar& bar, const char* property) {
    // Returns the first child animation on the named property, or nullptr if the bar has none.
    for (auto* animation : bar.findChildren<QPropertyAnimation*>())
        if (animation->propertyName() == property) return animation;
    return nullptr;
}

}  // namespace

class TNProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    void paintsShareOfRange_data();
    void paintsShareOfRange();
    void roundedEnds_data();
    void roundedEnds();
    void glideStartsFromPaintedValue();
    void sweepRunsOnlyWhenIndeterminate_data();
    void sweepRunsOnlyWhenIndeterminate();
    void resetStopsSweepAndClears();
};

void TNProgressBarTest::paintsShareOfRange_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<double>("offset");
    QTest::addColumn<int>("storedValue");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");

    const int det = TNProgressBar::Determinate;
    const int ind = TNProgressBar::Indeterminate;
    // Determinate rows expect (value - minimum) / (maximum - minimum) * 180 columns from column 0,
    // truncated: 37 gives 66.6, so 66; 100 in 50 to 150 is half, so 90. Out-of-range values are
    // stored clamped.
    QTest::newRow("150 clamps to the maximum") << det << 0 << 100 << 150 << 0.0 << 100 << 0 << 180;
    QTest::newRow("-5 clamps to the minimum") << det << 0 << 100 << -5 << 0.0 << 0 << -1 << 0;
    QTest::newRow("37 of 180 px truncates") << det << 0 << 100 << 37 << 0.0 << 37 << 0 << 66;
    QTest::newRow("share counts from the minimum") << det << 50 << 150 << 100 << 0.0 << 100 << 0 << 90;
    // Indeterminate rows keep value at 0 and expect a block as wide as the bar whose left edge
    // sits at (2 * offset - 1) * 180: offset 0.25 puts it at -90, so columns 0 to 89 show; 0.75
    // puts it at 90; 0 and 1.0 push it wholly off the bar.
    QTest::newRow("indeterminate ignores setValue") << ind << 0 << 100 << 50 << 0.0 << 0 << -1 << 0;
    QTest::newRow("block half in from the left") << ind << 0 << 100 << 50 << 0.25 << 0 << 0 << 90;
    QTest::newRow("block covering the bar") << ind << 0 << 100 << 50 << 0.5 << 0 << 0 << 180;
    QTest::newRow("block half out to the right") << ind << 0 << 100 << 50 << 0.75 << 0 << 90 << 90;
    QTest::newRow("block gone to the right") << ind << 0 << 100 << 50 << 1.0 << 0 << -1 << 0;
}

void TNProgressBarTest::paintsShareOfRange() {
    QFETCH(int, type);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(double, offset);
    QFETCH(int, storedValue);
    QFETCH(int, first);
    QFETCH(int, count);

    // The range is set before the value, so the value is clamped and stored against this row's
    // bounds.
    auto bar = makeBar(TNProgressBar::ProgressType(type));
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    bar->setOffset(offset);

    QCOMPARE(bar->value(), storedValue);
    const Run run = progressRun(*bar);
    QCOMPARE(run.first, first);
    QCOMPARE(run.count, count);
}

void TNProgressBarTest::roundedEnds_data() {
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("showsTrack");

    // A style sheet qproperty writes the borderRadius property, so it replaces the 3 set in code
    // once the widget is polished.
    const QString rounded = QStringLiteral("qproperty-borderRadius: 5");
    const QString square = QStringLiteral("qproperty-borderRadius: 0");
    // At radius 5 on the 10-pixel height the corner pixels fall outside the rounded track and show
    // behind, while (5, 5) and the top edge at x 90 stay inside; at radius 0 every corner is
    // track. The value stays at the minimum, so track, not fill, is expected.
    QTest::newRow("rounded: top-left corner cut") << rounded << QPoint(0, 0) << false;
    QTest::newRow("rounded: bottom-left corner cut") << rounded << QPoint(0, 9) << false;
    QTest::newRow("rounded: top-right corner cut") << rounded << QPoint(179, 0) << false;
    QTest::newRow("rounded: bottom-right corner cut") << rounded << QPoint(179, 9) << false;
    QTest::newRow("rounded: centre of the left end") << rounded << QPoint(5, 5) << true;
    QTest::newRow("rounded: top edge mid-way") << rounded << QPoint(90, 0) << true;
    QTest::newRow("square: top-left corner kept") << square << QPoint(0, 0) << true;
    QTest::newRow("square: bottom-right corner kept") << square << QPoint(179, 9) << true;
}

void TNProgressBarTest::roundedEnds() {
    QFETCH(QString, styleSheet);
    QFETCH(QPoint, pixel);
    QFETCH(bool, showsTrack);

    auto bar = makeBar(TNProgressBar::Determinate);
    bar->setBorderRadius(3);  // the style sheet must replace it
    bar->setStyleSheet(styleSheet);
    // Polishing applies the style sheet, and with it the radius, before the grab reads pixels.
    bar->ensurePolished();

    const QColor seen = bar->grab().toImage().pixelColor(pixel);
    QCOMPARE(seen.rgb(), showsTrack ? track.rgb() : behind.rgb());
}

void TNProgressBarTest::glideStartsFromPaintedValue() {
    auto bar = makeBar(TNProgressBar::Determinate);
    bar->setAnimated(true);

    // value() takes 50 at once, while targetValue, the painted share as a fraction of the range,
    // starts below 0.5 and must reach it within the 5-second wait.
    bar->setValue(50);
    QCOMPARE(bar->value(), 50);
    QVERIFY(bar->targetValue() < 0.5);
    QTRY_COMPARE_WITH_TIMEOUT(bar->targetValue(), 0.5, 5000);

    // After a reset the bar shows nothing; the next glide must rise from there, not drop from 0.5.
    bar->resetValue();
    QCOMPARE(bar->targetValue(), 0.0);
    bar->setValue(20);
    QVERIFY(bar->targetValue() <= 0.2);
    QTRY_COMPARE_WITH_TIMEOUT(bar->targetValue(), 0.2, 5000);
}

void TNProgressBarTest::sweepRunsOnlyWhenIndeterminate_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("sweeps");
    QTest::newRow("indeterminate") << int(TNProgressBar::Indeterminate) << true;
    QTest::newRow("determinate") << int(TNProgressBar::Determinate) << false;
}

void TNProgressBarTest::sweepRunsOnlyWhenIndeterminate() {
    QFETCH(int, type);
    QFETCH(bool, sweeps);

    auto bar = makeBar(TNProgressBar::ProgressType(type));
    // startIndeterminateProgress is called for both types; the offset animation must exist either
    // way but run only on an indeterminate bar.
    bar->startIndeterminateProgress();
    QPropertyAnimation* sweep = animationOf(*bar, "offset");
    QVERIFY(sweep);
    QCOMPARE(sweep->state() == QAbstractAnimation::Running, sweeps);
    // A rising offset shows the running animation really moves the block.
    if (sweeps) QTRY_VERIFY_WITH_TIMEOUT(bar->offset() > 0.0, 5000);
}

void TNProgressBarTest::resetStopsSweepAndClears() {
    auto bar = makeBar(TNProgressBar::Indeterminate);
    bar->startIndeterminateProgress();
    QTRY_VERIFY_WITH_TIMEOUT(bar->offset() > 0.0, 5000);

    // Once reset, offset 0 puts the block wholly left of the bar, so no fill column may remain,
    // and the stopped animation cannot move it back.
    bar->resetValue();
    QCOMPARE(bar->offset(), 0.0);
    QCOMPARE(bar->targetValue(), 0.0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(animationOf(*bar, "offset")->state(), QAbstractAnimation::Stopped);
    QCOMPARE(progressRun(*bar).count, 0);
}

QTEST_MAIN(TNProgressBarTest)
#include "TNProgressBar_test.moc"
