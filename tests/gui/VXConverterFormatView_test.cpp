/*
 * Tests the format chooser. makeView fills it with four formats in the order the main window uses.
 * The tests walk its radio buttons in layout order, drive them by clicks or setFormat, and record
 * eventFormatChanged with a QSignalSpy. The checks cover the caption and button labels, the
 * sequence of signals when a format is set (values outside the list included), delivery through a
 * queued connection, and the focus-ring attribute that TNRadioButton clears.
 */
#include "vx_converter_window/VXConverterFormatView.h"

#include "vx_converter_window/TNRadioButton.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The texts the main window passes, in the enumeration's order.
constexpr std::pair<DEVezoVerurizurFormat, const char*> texts[] = {
    {DEVezoVerurizurFormatCSV, "csv"},
    {DEVezoVerurizurFormatHDF5, "hdf5"},
    {DEVezoVerurizurFormatMATLAB, "mat"},
    {DEVezoVerurizurFormatNumPy, "npy"},
};

std::unique_ptr<VXConverterFormatView> makeView() {
    auto view = std::make_unique<VXConverterFormatView>();
    // Formats are added in array order, which fixes the left-to-right order of the buttons.
    for (const auto& [format, text] : texts) view->addFormat(QString::fromLatin1(text), format);
    return view;
}

// The radio buttons from left to right, as the group box lays them out.
QList<TNRadioButton*> buttonsInRow(VXConverterFormatView& view) {
    QList<TNRadioButton*> buttons;
    // Assumes the view has one group box and that the buttons sit directly in its layout.
    QLayout* row = view.findChild<QGroupBox*>()->layout();
    for (int i = 0; i < row->count(); ++i)
        if (auto* button = qobject_cast<TNRadioButton*>(row->itemAt(i)->widget())) buttons << button;
    return buttons;
}

QList<int> emitted(const QSignalSpy& spy) {
    QList<int> formats;
    // Reads each emission's first argument as the format and stores its integer value, so results
    // compare with plain int lists.
    for (const QList<QVariant>& arguments : spy) formats << arguments.at(0).value<DEVezoVerurizurFormat>();
    return formats;
}

}  // namespace

class VXConverterFormatViewTest : public QObject {
    Q_OBJECT

private slots:
    void captionThenButtonsInOrder();
    void setFormat_data();
    void setFormat();
    void formatTravelsQueued();
    void radioButtonsDrawNoFocusRing();
};

void VXConverterFormatViewTest::captionThenButtonsInOrder() {
    auto view = makeView();

    // The caption must be the first item of the view's own layout, ahead of the group box.
    auto* caption = qobject_cast<QLabel*>(view->layout()->itemAt(0)->widget());
    QVERIFY(caption);
    QCOMPARE(caption->objectName(), QStringLiteral("choose"));
    QCOMPARE(caption->text(), QStringLiteral("Choose output format"));

    QStringList labels;
    QList<int> clickedFormats;
    QSignalSpy spy(view.get(), &VXConverterFormatView::eventFormatChanged);
    for (TNRadioButton* button : buttonsInRow(*view)) {
        labels << button->text();
        // Cleared for each button so every click's emissions are judged on their own.
        spy.clear();
        button->click();
        clickedFormats << emitted(spy).constLast();  // the newly checked one comes last
    }
    // The labels are the added texts with a leading dot.
    QCOMPARE(labels, (QStringList{".csv", ".hdf5", ".mat", ".npy"}));
    // Clicking left to right gives formats 0 to 3, the enumeration's values in the order they were
    // added.
    QCOMPARE(clickedFormats, (QList<int>{0, 1, 2, 3}));
}

void VXConverterFormatViewTest::setFormat_data() {
    QTest::addColumn<int>("initial");  // -1: nothing checked yet
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QList<int>>("emissions");
    QTest::addColumn<QString>("checkedLabel");

    QTest::newRow("first choice") << -1 << 1 << QList<int>{1} << ".hdf5";
    // Changing the choice emits twice: first the format being unchecked, then the new one.
    QTest::newRow("csv to npy") << 0 << 3 << QList<int>{0, 3} << ".npy";
    // Choosing the format that is already checked emits nothing.
    QTest::newRow("already checked") << 2 << 2 << QList<int>{} << ".mat";
    // An out-of-range value falls back to csv, so going from npy to 7 emits 3 and then 0.
    QTest::newRow("unknown selects csv") << 3 << 7 << QList<int>{3, 0} << ".csv";
    QTest::newRow("negative selects csv") << -1 << -4 << QList<int>{0} << ".csv";
    // Unknown while csv is already checked ends on csv with no emission, since nothing changes.
    QTest::newRow("unknown while csv") << 0 << 9 << QList<int>{} << ".csv";
}

void VXConverterFormatViewTest::setFormat() {
    QFETCH(int, initial);
    QFETCH(int, chosen);
    QFETCH(QList<int>, emissions);
    QFETCH(QString, checkedLabel);

    auto view = makeView();
    // The initial format is set before the spy exists, which keeps its emissions out of the
    // comparison.
    if (initial >= 0) view->setFormat(DEVezoVerurizurFormat(initial));
    QSignalSpy spy(view.get(), &VXConverterFormatView::eventFormatChanged);

    view->setFormat(DEVezoVerurizurFormat(chosen));

    QCOMPARE(emitted(spy), emissions);
    QStringList checked;
    for (TNRadioButton* button : buttonsInRow(*view))
        if (button->isChecked()) checked << button->text();
    // Exactly one button is checked, and it is the expected one.
    QCOMPARE(checked, QStringList{checkedLabel});
}

void VXConverterFormatViewTest::formatTravelsQueued() {
    auto view = makeView();
    std::optional<DEVezoVerurizurFormat> received;
    QObject receiver;
    // With a queued connection the lambda runs only when the event loop delivers the posted call.
    connect(
        view.get(), &VXConverterFormatView::eventFormatChanged, &receiver,
        [&](DEVezoVerurizurFormat format) { received = format; }, Qt::QueuedConnection);

    view->setFormat(DEVezoVerurizurFormatMATLAB);
    // Nothing arrives synchronously inside setFormat.
    QVERIFY(!received);
    // Spins the event loop until the queued call arrives or five seconds pass.
    QTRY_VERIFY_WITH_TIMEOUT(received.has_value(), 5000);
    QCOMPARE(*received, DEVezoVerurizurFormatMATLAB);
}

void VXConverterFormatViewTest::radioButtonsDrawNoFocusRing() {
    QRadioButton plain;
    // A plain QRadioButton has the attribute set, so the checks below show TNRadioButton clears it
    // rather than never having it.
    QVERIFY(plain.testAttribute(Qt::WA_MacShowFocusRect));  // what TNRadioButton must undo

    // Both constructors are covered, the one taking a parent and the one taking a text.
    TNRadioButton withParent(nullptr);
    TNRadioButton withText(QStringLiteral(".csv"));
    QVERIFY(!withParent.testAttribute(Qt::WA_MacShowFocusRect));
    QVERIFY(!withText.testAttribute(Qt::WA_MacShowFocusRect));
    QCOMPARE(withText.text(), QStringLiteral(".csv"));
}

QTEST_MAIN(VXConverterFormatViewTest)
#include "VXConverterFormatView_test.moc"
