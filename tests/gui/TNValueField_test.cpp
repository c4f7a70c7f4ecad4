/*
 * Exercises TNValueField inside a small dialog built by Fixture: the field, a second line edit and
 * a default OK button, with a validator whose fixup callback clamps into the range, groups the
 * digits and records each text it receives. Tests type or set text, then press commit keys, move
 * focus, click or trigger shortcuts, and compare the shown text, oldText, the recorded callback
 * inputs, focus and the dialog's state. Key and mouse tests call show() and focusField() first;
 * the rest work on a bare field.
 */
#include "vx_converter_window/TNValueField.h"

#include "support/core/vx_string.h"

#include <QAction>
#include <QDialog>
#include <QIntValidator>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

namespace {

// A field between a default button and a second field, inside a dialog that closes on Escape
// and presses its default button on Return, as the options dialog does.
struct Fixture {
    // Declared first so it outlives the dialog: closing the dialog moves the focus out of the
    // field, which runs the callback once more.
    QStringList fixupCalls;  // every text the callback received
    // The three widgets are created with new and added to the dialog's layout, which parents them
    // to dialog, so dialog deletes them.
    QDialog dialog;
    TNValueField* field = new TNValueField;
    QLineEdit* other = new QLineEdit;
    QPushButton* defaultButton = new QPushButton(QStringLiteral("OK"));

    Fixture(int bottom, int top) {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(defaultButton);
        defaultButton->setDefault(true);
        QObject::connect(defaultButton, &QPushButton::clicked, &dialog, &QDialog::accept);
        // Clamps into the range and groups the digits, like the options dialog's count fields.
        field->setValidator(new QIntValidator(bottom, top), [this, bottom, top](const QString& entry) {
            // entry.toLongLong() gives 0 for text that is not a number, which then clamps to
            // bottom; an entry of 5 with bottom 10 comes back as 10, and 2500 as 2,500.
            fixupCalls << entry;
            return QString::fromStdString(
                vx::string::format_integer(std::clamp<long long>(entry.toLongLong(), bottom, top)));
        });
    }

    bool show() {
        dialog.show();
        // Key and focus events reach the field only in the active window, so show() waits for
        // activation and a test stops early if it never comes.
        QApplication::setActiveWindow(&dialog);
        return QTest::qWaitForWindowActive(&dialog);
    }

    void focusField() {
        field->setFocus();
        // Selecting all lets the next Backspace clear the whole text before typing.
        field->selectAll();
    }
};

}  // namespace

class TNValueFieldTest : public QObject {
    Q_OBJECT

private slots:
    void commitKeys_data();
    void commitKeys();
    void focusOut_data();
    void focusOut();
    void setTextKeepsCaretIndex_data();
    void setTextKeepsCaretIndex();
    void shortcutOverride_data();
    void shortcutOverride();
    void tabMovesFocusOn();
    void eventClickedOnEveryPress();
    void doubleClickSelectsAll();
    void numbers_data();
    void numbers();
    void placeholderColoursFollowPalette();
};

// clang-format off
void TNValueFieldTest::commitKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("fixupCalls");

    // Escape, and Return on an empty field, bring back the old text 1,000 without the callback;
    // Return or Enter pass the typed text through it even when in range, so 250 is recorded and 5
    // clamps to 10. Each case makes the shown text the new oldText.
    QTest::newRow("Escape restores the old text") << int(Qt::Key_Escape) << "250" << "1,000" << QStringList{};
    QTest::newRow("Escape on an empty field") << int(Qt::Key_Escape) << "" << "1,000" << QStringList{};
    QTest::newRow("Return commits through the fixup") << int(Qt::Key_Return) << "250" << "250" << QStringList{"250"};
    QTest::newRow("Enter commits through the fixup") << int(Qt::Key_Enter) << "2500" << "2,500" << QStringList{"2500"};
    QTest::newRow("Return clamps an entry below range") << int(Qt::Key_Return) << "5" << "10" << QStringList{"5"};
    QTest::newRow("Return on an empty field restores without the callback")
        << int(Qt::Key_Return) << "" << "1,000" << QStringList{};
}
// clang-format on

void TNValueFieldTest::commitKeys() {
    QFETCH(int, key);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QStringList, fixupCalls);

    Fixture f(10, 100000);
    f.field->setText(QStringLiteral("1,000"));
    QVERIFY(f.show());
    f.focusField();
    QVERIFY(f.field->hasFocus());
    QTest::keyClick(f.field, Qt::Key_Backspace);  // the selection goes
    QTest::keyClicks(f.field, typed);
    QCOMPARE(f.field->text(), typed);

    // Qt::Key(key) turns the int column back into a key; the field must consume it rather than let
    // the dialog see it.
    QTest::keyClick(f.field, Qt::Key(key));

    QCOMPARE(f.field->text(), shown);
    QCOMPARE(f.field->oldText(), shown);
    QCOMPARE(f.fixupCalls, fixupCalls);
    QVERIFY(!f.field->hasFocus());
    // The key stayed with the field: the dialog neither closed on Escape nor took Return.
    QVERIFY(f.dialog.isVisible());
    // result stays Rejected because the default button was never pressed; accept() would have set
    // Accepted.
    QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
}

void TNValueFieldTest::focusOut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");  // typed keystroke by keystroke, or put in without becoming the old text
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("fixupCalls");

    // Untyped rows use QLineEdit::setText, so oldText stays 42 and the validator alone judges the
    // raw text; the space- and comma-grouped rows pass and are left as they are. Failing rows go
    // through the callback on focus-out: the typographic minus reaches it as -20 and clamps to 10,
    // while text that is not a number, or empty, hands it the old text 42.
    QTest::newRow("1 000 is cleaned before validation") << "1 000" << false << true << "1 000" << QStringList{};
    QTest::newRow("grouped") << "12,345" << false << true << "12,345" << QStringList{};
    QTest::newRow("typographic minus, below range") << "\u221220" << false << false << "10" << QStringList{"-20"};
    QTest::newRow("typed below range") << "7" << true << false << "10" << QStringList{"7"};
    // A typed value the validator accepts is kept without calling the callback.
    QTest::newRow("typed in range") << "70" << true << true << "70" << QStringList{};
    QTest::newRow("not a number restores the old text") << "12a" << false << false << "42" << QStringList{"42"};
    QTest::newRow("empty restores the old text") << "" << false << false << "42" << QStringList{"42"};
}

void TNValueFieldTest::focusOut() {
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(bool, acceptable);
    QFETCH(QString, shown);
    QFETCH(QStringList, fixupCalls);

    Fixture f(10, 100000);
    f.field->setText(QStringLiteral("42"));
    QVERIFY(f.show());
    f.focusField();
    if (typed) {
        QTest::keyClick(f.field, Qt::Key_Backspace);
        QTest::keyClicks(f.field, text);
    } else {
        // Calling the base class's setText skips TNValueField::setText, which would also make the
        // text the old text.
        f.field->QLineEdit::setText(text);
    }
    QCOMPARE(f.field->text(), text);
    QCOMPARE(f.field->hasAcceptableInput(), acceptable);

    // Moving focus to the other field is what makes the field commit or restore its text.
    f.other->setFocus();
    QVERIFY(!f.field->hasFocus());

    QCOMPARE(f.field->text(), shown);
    QCOMPARE(f.fixupCalls, fixupCalls);
}

void TNValueFieldTest::setTextKeepsCaretIndex_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caretAfter");

    // setText keeps the caret's index, clamped to the new length: index 6 in 123,456 becomes 2 in
    // 12, and any index becomes 0 in an empty text; oldText follows the new text.
    QTest::newRow("same length") << "1234" << 1 << "5678" << 1;
    QTest::newRow("longer") << "12" << 2 << "123,456" << 2;
    QTest::newRow("shorter, clamped") << "123,456" << 6 << "12" << 2;
    QTest::newRow("at the start") << "999" << 0 << "1" << 0;
    QTest::newRow("to empty") << "5" << 1 << "" << 0;
}

void TNValueFieldTest::setTextKeepsCaretIndex() {
    QFETCH(QString, before);
    QFETCH(int, caret);
    QFETCH(QString, after);
    QFETCH(int, caretAfter);

    TNValueField field;
    field.setText(before);
    field.setCursorPosition(caret);
    field.setText(after);
    QCOMPARE(field.text(), after);
    QCOMPARE(field.oldText(), after);
    QCOMPARE(field.cursorPosition(), caretAfter);
}

void TNValueFieldTest::shortcutOverride_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("triggered");

    // The field keeps these keys for itself while focused, so a dialog action bound to one never
    // fires; F5 is left to the action, which fires once.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0;
    QTest::newRow("minus") << int(Qt::Key_Minus) << 0;
    QTest::newRow("plus") << int(Qt::Key_Plus) << 0;
    QTest::newRow("any other key stays a shortcut") << int(Qt::Key_F5) << 1;
}

void TNValueFieldTest::shortcutOverride() {
    QFETCH(int, key);
    QFETCH(int, triggered);

    Fixture f(-100, 100);
    auto* action = new QAction(&f.dialog);
    // QKeySequence(key) binds the single unmodified key, and the action is added to the dialog so
    // it is live while the field has focus.
    action->setShortcut(QKeySequence(key));
    f.dialog.addAction(action);
    QSignalSpy spy(action, &QAction::triggered);
    QVERIFY(f.show());
    f.focusField();

    QTest::keyClick(f.field, Qt::Key(key));
    QCOMPARE(spy.count(), triggered);
}

void TNValueFieldTest::tabMovesFocusOn() {
    Fixture f(10, 100);
    f.field->setText(QStringLiteral("50"));
    QVERIFY(f.show());
    f.focusField();
    // Tab leaves the in-range 50 as it was and hands focus on to the next widget in the layout.
    QTest::keyClick(f.field, Qt::Key_Tab);
    QVERIFY(f.other->hasFocus());
    QCOMPARE(f.field->text(), QStringLiteral("50"));
}

void TNValueFieldTest::eventClickedOnEveryPress() {
    Fixture f(10, 100);
    QVERIFY(f.show());
    // Focus starts on the other field so the first click has to take it.
    f.other->setFocus();
    QSignalSpy spy(f.field, &TNValueField::eventClicked);
    // eventClicked is emitted on each press, also once the field already has focus, so the count
    // climbs 1, 2, 3.
    for (int press = 1; press <= 3; ++press) {
        QTest::mouseClick(f.field, Qt::LeftButton);
        QVERIFY(f.field->hasFocus());  // from the first press on
        QCOMPARE(spy.count(), press);
    }
}

void TNValueFieldTest::doubleClickSelectsAll() {
    Fixture f(10, 100000);
    f.field->setText(QStringLiteral("12,345"));
    QVERIFY(f.show());
    // Double-clicking near the left edge must select the whole grouped number, commas included.
    QTest::mouseDClick(f.field, Qt::LeftButton, {}, QPoint(3, f.field->height() / 2));
    QCOMPARE(f.field->selectedText(), QStringLiteral("12,345"));
}

void TNValueFieldTest::numbers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("asDouble");   // invalid for no value
    QTest::addColumn<QVariant>("asInteger");  // invalid for no value

    // Group separators, commas or spaces, even in the fraction, are dropped before parsing, and a
    // typographic minus reads as a minus; toInteger drops the fraction, so 1,234.5 gives 1234 and
    // 0.050 000 190 735 gives 0. Text that is not a number, or empty, gives no value in either.
    QTest::newRow("grouped with fraction") << "1,234.5" << QVariant(1234.5) << QVariant(qint64(1234));
    QTest::newRow("fraction groups") << "0.050 000 190 735" << QVariant(0.050000190735) << QVariant(qint64(0));
    QTest::newRow("typographic minus") << "\u22123" << QVariant(-3.0) << QVariant(qint64(-3));
    QTest::newRow("not a number") << "12a" << QVariant() << QVariant();
    QTest::newRow("empty") << "" << QVariant() << QVariant();
}

void TNValueFieldTest::numbers() {
    QFETCH(QString, text);
    QFETCH(QVariant, asDouble);
    QFETCH(QVariant, asInteger);

    TNValueField field;
    // No validator is set here, so any text, even 12a, is stored as given.
    field.setText(text);
    const auto d = field.toDouble();
    const auto i = field.toInteger();
    // An empty optional maps to an invalid QVariant so it compares equal to the rows' QVariant().
    QCOMPARE(d ? QVariant(*d) : QVariant(), asDouble);
    QCOMPARE(i ? QVariant(qint64(*i)) : QVariant(), asInteger);
}

void TNValueFieldTest::placeholderColoursFollowPalette() {
    TNValueField field;
    QPalette red = field.palette();
    red.setColor(QPalette::Base, Qt::red);
    red.setColor(QPalette::PlaceholderText, Qt::green);
    field.setPalette(red);

    // After setPalette the field puts its own colours into the active and inactive placeholder
    // roles, yet keeps the disabled placeholder and the base colour it was given.
    QCOMPARE(field.palette().color(QPalette::Active, QPalette::PlaceholderText), QColor::fromRgbF(0.67f, 0.67f, 0.67f));
    QCOMPARE(field.palette().color(QPalette::Inactive, QPalette::PlaceholderText), QColor(0xa2, 0xa7, 0xb0));
    QCOMPARE(field.palette().color(QPalette::Disabled, QPalette::PlaceholderText), QColor(Qt::green));
    QCOMPARE(field.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::red));
}

QTEST_MAIN(TNValueFieldTest)
#include "TNValueField_test.moc"
