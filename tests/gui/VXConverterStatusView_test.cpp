#include "vx_converter_window/VXConverterStatusView.h"

#include "support/qt/VXColorPalette.h"

#include <QtTest>

using State = VXConverterStatusView::VXConverterUIState;

namespace {

const QColor green(0x47, 0xdb, 0x77);
const QColor amber(0xf2, 0xa9, 0x3b);
constexpr int generous = 5000;  // ms; the whole success sequence takes 0.25 s

// A tenth of the window's spin, a twentieth of its fades; the success look is held long enough
// to be seen between two polls of a busy test.
constexpr VXConverterStatusDurations shortened{100, 25, 200};
constexpr int successSequenceMs = 2 * shortened.fadeMs + shortened.successMs;
// Well past the end of a success sequence, its fade back included.
constexpr int pastTheEndMs = successSequenceMs + 100;

// Inside the circle, above the symbol's square: shows the circle's colour alone.
QRgb circlePixel(VXConverterStatusView& view) { return view.grab().toImage().pixelColor(99, 25).rgb(); }

// The middle of the tick's long stroke; the upright arrow leaves it empty.
bool showsTick(VXConverterStatusView& view) {
    return view.grab().toImage().pixelColor(108, 99).rgb() == qRgb(255, 255, 255);
}

QImage idleLook() {
    VXConverterStatusView fresh;
    return fresh.grab().toImage();
}

}  // namespace

class VXConverterStatusViewTest : public QObject {
    Q_OBJECT

private slots:
    void restingLooks_data();
    void restingLooks();
    void startSpinsTheArrow();
    void cancelDuringSpin();
    void successSequenceEndsIdle();
    void cancelDuringSuccess();
    void startDuringSuccessKeepsRunning();
    void warningHoldsAmberUntilTheNextStart();
};

// clang-format off
void VXConverterStatusViewTest::restingLooks_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QColor>("color");

    QTest::newRow("idle") << int(VXConverterStatusView::VXConverterUIStateIdle) << 0.0 << 1.0
                          << VXColorPalette::light_blue;
    QTest::newRow("running") << int(VXConverterStatusView::VXConverterUIStateRunning) << 360.0 << 1.0
                             << VXColorPalette::light_blue;
    QTest::newRow("finished") << int(VXConverterStatusView::VXConverterUIStateFinished) << 0.0 << 0.0
                              << green;
}
// clang-format on

void VXConverterStatusViewTest::restingLooks() {
    QFETCH(int, state);
    QFETCH(double, angle);
    QFETCH(double, opacity);
    QFETCH(QColor, color);

    VXConverterStatusView view;
    view.setUIState(VXConverterStatusView::VXConverterUIStateFinished);  // start away from every row
    view.setAngle(123.0);
    view.setOpacity(0.5);
    view.setUIState(State(state));

    QCOMPARE(int(view.uiState()), state);
    QCOMPARE(view.angle(), angle);
    QCOMPARE(view.opacity(), opacity);
    QCOMPARE(view.backgroundColor(), color);
    QCOMPARE(circlePixel(view), color.rgb());
    QVERIFY(!showsTick(view));  // the symbol is not the state's business
}

void VXConverterStatusViewTest::startSpinsTheArrow() {
    VXConverterStatusView view(nullptr, shortened);
    view.start();
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateRunning);
    QCOMPARE(circlePixel(view), VXColorPalette::light_blue.rgb());

    QTRY_VERIFY_WITH_TIMEOUT(view.angle() > 0.0 && view.angle() < 360.0, generous);
    const double seen = view.angle();
    QTRY_VERIFY_WITH_TIMEOUT(view.angle() != seen, generous);
    QVERIFY(view.grab().toImage() != idleLook());
}

void VXConverterStatusViewTest::cancelDuringSpin() {
    VXConverterStatusView view(nullptr, shortened);
    view.start();
    QTRY_VERIFY_WITH_TIMEOUT(view.angle() > 0.0 && view.angle() < 360.0, generous);

    view.cancel();
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateIdle);
    QCOMPARE(view.angle(), 0.0);
    QCOMPARE(view.opacity(), 1.0);
    QCOMPARE(view.grab().toImage(), idleLook());

    QTest::qWait(3 * shortened.spinMs / 2);
    QCOMPARE(view.angle(), 0.0);  // the spin is stopped, not just reset once
}

void VXConverterStatusViewTest::successSequenceEndsIdle() {
    VXConverterStatusView view(nullptr, shortened);
    view.start();
    view.finish();
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateFinished);
    QVERIFY(showsTick(view));

    QTRY_COMPARE_WITH_TIMEOUT(circlePixel(view), green.rgb(), generous);
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateFinished);
    QVERIFY(showsTick(view));

    QTRY_COMPARE_WITH_TIMEOUT(view.uiState(), VXConverterStatusView::VXConverterUIStateIdle, generous);
    QVERIFY(!showsTick(view));
    QTRY_COMPARE_WITH_TIMEOUT(view.backgroundColor(), VXColorPalette::light_blue, generous);
    QTRY_COMPARE_WITH_TIMEOUT(view.opacity(), 1.0, generous);
    QCOMPARE(view.grab().toImage(), idleLook());
}

void VXConverterStatusViewTest::cancelDuringSuccess() {
    VXConverterStatusView view(nullptr, shortened);
    view.start();
    view.finish();
    QTest::qWait(shortened.fadeMs / 2);

    view.cancel();
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateIdle);
    QCOMPARE(view.grab().toImage(), idleLook());

    // Well past the end of the cancelled sequence: nothing turns green or changes state again.
    QTest::qWait(pastTheEndMs);
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateIdle);
    QCOMPARE(view.grab().toImage(), idleLook());
}

// A batch started while the previous success is still showing drops that sequence: the view
// stays Running, because the main window refuses drops and closing only while it says so.
void VXConverterStatusViewTest::startDuringSuccessKeepsRunning() {
    VXConverterStatusView view(nullptr, shortened);
    view.start();
    view.finish();
    QTest::qWait(shortened.fadeMs / 2);

    view.start();
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateRunning);
    QVERIFY(!showsTick(view));

    QTest::qWait(pastTheEndMs);
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateRunning);
    QCOMPARE(circlePixel(view), VXColorPalette::light_blue.rgb());
    QCOMPARE(view.opacity(), 1.0);
    const double seen = view.angle();
    QTRY_VERIFY_WITH_TIMEOUT(view.angle() != seen, generous);
}

// Spun, then ended with a warning during a success sequence: idle at once (drops come in), amber
// with the still arrow and no tick, and no fade turns it green or blue; the next start does.
void VXConverterStatusViewTest::warningHoldsAmberUntilTheNextStart() {
    VXConverterStatusView view(nullptr, shortened);
    view.start();
    view.finish();
    QTest::qWait(shortened.fadeMs / 2);

    view.warn();
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateIdle);
    QCOMPARE(view.angle(), 0.0);
    QCOMPARE(view.opacity(), 1.0);
    QCOMPARE(circlePixel(view), amber.rgb());
    QVERIFY(!showsTick(view));

    QTest::qWait(pastTheEndMs);
    QCOMPARE(circlePixel(view), amber.rgb());
    QCOMPARE(view.uiState(), VXConverterStatusView::VXConverterUIStateIdle);

    view.start();
    QCOMPARE(circlePixel(view), VXColorPalette::light_blue.rgb());
}

QTEST_MAIN(VXConverterStatusViewTest)
#include "VXConverterStatusView_test.moc"
