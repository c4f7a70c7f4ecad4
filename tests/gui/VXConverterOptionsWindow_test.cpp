/*
 * Drives the options dialog as a user would and checks what it emits on Accept. Fixture opens a
 * dialog with a starting options record and collects every optionsSubmitted and
 * outputChoicesSubmitted emission. It also pairs each limit field with its two radio buttons by
 * child order, and perform turns short action strings into mouse and key events. The data
 * functions list opening values, action sequences and expected emissions for the three limits, the
 * MAT 7.3 box, compression, batch choices and output choices. Other checks confirm that Accept
 * leaves the dialog open and that closing it deletes it.
 */
#include "vx_converter_window/VXConverterOptionsWindow.h"

#include "vx_converter_window/TNValueField.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include <vector>

namespace {

using Options = vx::convert::options_t;

// One limit's widgets; the rows are file size, rows, files, top to bottom.
struct Row {
    TNValueField* field;
    // The two buttons of a row are expected to be exclusive; every test compares limit with the
    // negation of unlimited.
    QRadioButton* unlimited;
    QRadioButton* limit;
};

// An open dialog as the main window opens it, with every emitted options record and output
// choices collected.
struct Fixture {
    // Guarded pointer that turns null if the dialog deletes itself.
    QPointer<VXConverterOptionsWindow> dialog;
    // Every options record emitted, in order of emission.
    std::vector<Options> emitted;
    std::vector<VXOutputChoices> emittedChoices;
    std::vector<Row> rows;

    // The dialog has no parent and is deleted by the fixture unless it has already deleted itself.
    explicit Fixture(Options start) : dialog(new VXConverterOptionsWindow(start)) {
        // The dialog is the context object, so both connections end when the dialog is destroyed.
        QObject::connect(dialog, &VXConverterOptionsWindow::optionsSubmitted, dialog,
                         [this](Options submitted) { emitted.push_back(submitted); });
        QObject::connect(dialog, &VXConverterOptionsWindow::outputChoicesSubmitted, dialog,
                         [this](const VXOutputChoices& submitted) { emittedChoices.push_back(submitted); });
        const auto fields = dialog->findChildren<TNValueField*>();
        const auto radios = dialog->findChildren<QRadioButton*>();
        // Radio buttons 2i and 2i+1 are taken as field i's Unlimited and limit buttons, which
        // requires findChildren to return the limit rows' radio buttons first and in creation
        // order.
        for (qsizetype i = 0; i < fields.size(); ++i) rows.push_back({fields[i], radios[2 * i], radios[2 * i + 1]});
    }
    // Deleting through a null QPointer does nothing when the dialog has already deleted itself.
    ~Fixture() { delete dialog; }

    bool show() {
        dialog->show();
        // The window must be active for focus and key events to reach the fields.
        QApplication::setActiveWindow(dialog);
        return QTest::qWaitForWindowActive(dialog);
    }

    // Finds a push button by its exact text, or returns null when none matches.
    QPushButton* button(const QString& text) const {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }

    // A user action: "Reset", "Accept", "unlimited N", "limit N", "click N", "type N TEXT" or
    // "return N", where N is the row (0 file size, 1 rows, 2 files). "activate Accept" presses
    // the button without moving the focus, as platforms whose buttons take no focus on click do.
    void perform(const QString& action) {
        // TEXT is taken from the third word only, so a typed text must contain no spaces.
        const QStringList words = action.split(QLatin1Char(' '));
        const auto row = [&] { return rows.at(words.at(1).toInt()); };
        if (words[0] == "Reset" || words[0] == "Accept") {
            QTest::mouseClick(button(words[0]), Qt::LeftButton);
        } else if (words[0] == "activate") {
            // click() emits without a mouse press, so a focused field never loses focus first;
            // later rows check that values are still clamped then.
            button(words.at(1))->click();
        } else if (words[0] == "unlimited") {
            // Clicks near the left edge, halfway down, on the indicator side of the button.
            QTest::mouseClick(row().unlimited, Qt::LeftButton, {}, QPoint(5, row().unlimited->height() / 2));
        } else if (words[0] == "limit") {
            QTest::mouseClick(row().limit, Qt::LeftButton, {}, QPoint(5, row().limit->height() / 2));
        } else if (words[0] == "click") {
            // Clicks the field's centre; a row in the table expects this to check that row's limit
            // button.
            QTest::mouseClick(row().field, Qt::LeftButton);
        } else if (words[0] == "type") {
            row().field->setFocus();
            // Selecting all and deleting clears the old text, so the field ends up with only the
            // typed characters.
            row().field->selectAll();
            QTest::keyClick(row().field, Qt::Key_Backspace);
            QTest::keyClicks(row().field, words.at(2));
        } else if (words[0] == "return") {
            // Return commits the entry while the field keeps the focus.
            QTest::keyClick(row().field, Qt::Key_Return);
        } else {
            QFAIL(qPrintable("unknown action " + action));
        }
    }
};

// Three numbers per record, in file size, rows and files order, so a list of records compares with
// one flat list.
QList<quint64> flatten(const std::vector<Options>& records) {
    QList<quint64> numbers;
    for (const Options& o : records) numbers << o.file_size_limit << o.row_count_limit << o.max_output_files;
    return numbers;
}

}  // namespace

class VXConverterOptionsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void fieldsOnOpening_data();
    void fieldsOnOpening();
    void userActions_data();
    void userActions();
    void mat73Box_data();
    void mat73Box();
    void compressionChoices_data();
    void compressionChoices();
    void deletesItselfWhenClosed();
    void batchChoices_data();
    void batchChoices();
    void outputChoices_data();
    void outputChoices();
};

// clang-format off
void VXConverterOptionsWindowTest::fieldsOnOpening_data() {
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("rows");
    QTest::addColumn<quint64>("files");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<bool>>("unlimited");

    // Unlimited is stored as 0, and the fields then show defaults of 500 MB, 100,000 rows and 100
    // files.
    QTest::newRow("all unlimited show the defaults")
        << quint64(0) << quint64(0) << quint64(0) << QStringList{"500", "100,000", "100"} << QList<bool>{true, true, true};
    // 52429 bytes is 52429 / 1048576 ≈ 0.0500002 MB, shown with the digits after the point grouped
    // in threes.
    QTest::newRow("a grouped fraction of a megabyte")
        << quint64(52429) << quint64(0) << quint64(0) << QStringList{"0.050 000 190 735", "100,000", "100"}
        << QList<bool>{false, true, true};
    // Counts are grouped with commas, so 1000 files show as 1,000.
    QTest::newRow("the main window's start") << quint64(0) << quint64(0) << quint64(1000)
                                            << QStringList{"500", "100,000", "1,000"} << QList<bool>{true, true, false};
    // 1572864 bytes is 1.5 × 1048576, shown as 1.5.
    QTest::newRow("all limited") << quint64(1572864) << quint64(250000) << quint64(7)
                                 << QStringList{"1.5", "250,000", "7"} << QList<bool>{false, false, false};
    // A 1-byte size is shown as 0.05, the smallest size, while rows and files keep their value of
    // 1.
    QTest::newRow("below the smallest size shows the smallest")
        << quint64(1) << quint64(1) << quint64(1) << QStringList{"0.05", "1", "1"} << QList<bool>{false, false, false};
    // 1048576000000000 bytes is 1,000,000,000 MB, and all three limits are at their largest.
    QTest::newRow("the largest") << quint64(1048576000000000) << quint64(1000000000) << quint64(1000000000)
                                 << QStringList{"1,000,000,000", "1,000,000,000", "1,000,000,000"}
                                 << QList<bool>{false, false, false};
}
// clang-format on

void VXConverterOptionsWindowTest::fieldsOnOpening() {
    QFETCH(quint64, size);
    QFETCH(quint64, rows);
    QFETCH(quint64, files);
    QFETCH(QStringList, texts);
    QFETCH(QList<bool>, unlimited);

    // The aggregate order is file size, rows, files, the same order flatten uses.
    Fixture f(Options{size, rows, files});
    // Three limit rows are expected, and Fixture's pairing of buttons depends on that.
    QCOMPARE(f.rows.size(), std::size_t(3));
    for (std::size_t i = 0; i < 3; ++i) {
        QCOMPARE(f.rows[i].field->text(), texts[qsizetype(i)]);
        QCOMPARE(f.rows[i].unlimited->isChecked(), unlimited[qsizetype(i)]);
        QCOMPARE(f.rows[i].limit->isChecked(), !unlimited[qsizetype(i)]);
    }
}

// clang-format off
void VXConverterOptionsWindowTest::userActions_data() {
    QTest::addColumn<quint64>("size");
    QTest::addColumn<quint64>("rows");
    QTest::addColumn<quint64>("files");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QList<quint64>>("emitted");  // three numbers per emitted record
    QTest::addColumn<QList<bool>>("unlimited");   // the "Unlimited" buttons checked at the end

    // Bytes per megabyte; the size field works in megabytes while records hold bytes.
    const quint64 mb = 1048576;
    // Builds one data row from a start record, so the table below reads as name, start, actions,
    // emitted, unlimited.
    const auto row = [](const char* name, Options start, QStringList actions, QList<quint64> emitted,
                        QList<bool> unlimited) {
        QTest::newRow(name) << quint64(start.file_size_limit) << quint64(start.row_count_limit)
                            << quint64(start.max_output_files) << actions << emitted << unlimited;
    };
    const Options unlimitedAll{0, 0, 0};
    // 3 MB, 5000 rows and 7 files.
    const Options limitedAll{3 * mb, 5000, 7};

    // Reset restores unlimited size and rows and 1000 files; it changes the widgets, but only
    // Accept emits.
    row("Reset then Accept", limitedAll, {"Reset", "Accept"}, {0, 0, 1000}, {true, true, false});
    row("Reset alone emits nothing", limitedAll, {"Reset"}, {}, {true, true, false});
    row("Accept keeps what was opened", {52429, 100, 3}, {"Accept"}, {52429, 100, 3}, {false, false, false});
    row("Accept keeps unlimited", unlimitedAll, {"Accept"}, {0, 0, 0}, {true, true, true});
    row("typing rows checks its limit", unlimitedAll, {"type 1 2500", "Accept"}, {0, 2500, 0}, {true, false, true});
    // 0.01 MB is below the smallest size and is raised to 0.05 MB, which is 0.05 × 1048576 =
    // 52428.8 bytes, emitted as 52429.
    row("0.01 MB is clamped to 0.05", unlimitedAll, {"type 0 0.01", "Accept"}, {52429, 0, 0}, {false, true, true});
    // Here the field keeps the focus, so clamping must not depend on the field losing it.
    row("0.01 MB is clamped while the field keeps the focus", unlimitedAll, {"type 0 0.01", "activate Accept"},
        {52429, 0, 0}, {false, true, true});
    row("0 files become 1", unlimitedAll, {"type 2 0", "Accept"}, {0, 0, 1}, {true, true, false});
    row("0 files become 1 while the field keeps the focus", unlimitedAll, {"type 2 0", "activate Accept"},
        {0, 0, 1}, {true, true, false});
    // Checking Unlimited after typing 42 emits rows as 0 and drops the typed value.
    row("Unlimited wins over the field", limitedAll, {"type 1 42", "unlimited 1", "Accept"}, {3 * mb, 0, 7},
        {false, true, false});
    // Clicking into the files field checks its limit, which takes the shown default of 100.
    row("clicking into a field selects its limit", unlimitedAll, {"click 2", "Accept"}, {0, 0, 100},
        {true, true, false});
    // After Reset the size field shows 500, so checking its limit emits 500 × 1048576 bytes.
    row("the limit button after Reset takes the shown size", unlimitedAll, {"Reset", "limit 0", "Accept"},
        {500 * mb, 0, 1000}, {false, true, false});
    // 2.25 MB is 2.25 × 1048576 = 2359296 bytes.
    row("typing after Unlimited limits again", limitedAll, {"unlimited 0", "type 0 2.25", "Accept"},
        {2359296, 5000, 7}, {false, false, false});
    // Return emits nothing, and each Accept emits once, giving two equal records.
    row("a committed entry, then Accept twice", unlimitedAll, {"type 1 12", "return 1", "Accept", "Accept"},
        {0, 12, 0, 0, 12, 0}, {true, false, true});
    // 1,000,000,000 MB in bytes is 1048576000000000, which fits in 64 bits.
    row("the largest size", unlimitedAll, {"type 0 1000000000", "Accept"}, {1000000000 * mb, 0, 0},
        {false, true, true});
    // A 1-byte opening size is raised to the smallest, 52429 bytes, without any user action.
    row("opened below the smallest size", {1, 0, 0}, {"Accept"}, {52429, 0, 0}, {false, true, true});
}
// clang-format on

void VXConverterOptionsWindowTest::userActions() {
    QFETCH(quint64, size);
    QFETCH(quint64, rows);
    QFETCH(quint64, files);
    QFETCH(QStringList, actions);
    QFETCH(QList<quint64>, emitted);
    QFETCH(QList<bool>, unlimited);

    Fixture f(Options{size, rows, files});
    // Shown and active first, so focus, clicks and key presses reach the widgets.
    QVERIFY(f.show());
    for (const QString& action : actions) f.perform(action);
    QCOMPARE(flatten(f.emitted), emitted);
    for (std::size_t i = 0; i < f.rows.size(); ++i) {
        QCOMPARE(f.rows[i].unlimited->isChecked(), unlimited[qsizetype(i)]);
        QCOMPARE(f.rows[i].limit->isChecked(), !unlimited[qsizetype(i)]);
    }
    QVERIFY(f.dialog);
    QVERIFY(f.dialog->isVisible());  // the receiver closes it, not "Accept"
}

void VXConverterOptionsWindowTest::mat73Box_data() {
    QTest::addColumn<bool>("openedWith73");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("emitted73");

    // Each row gives the opening version, the box actions, and the expected checked state and
    // emitted version.
    QTest::newRow("opened with 7.3") << true << QStringList{"Accept"} << true << true;
    QTest::newRow("opened with Level 5") << false << QStringList{"Accept"} << false << false;
    QTest::newRow("checked") << false << QStringList{"toggle", "Accept"} << true << true;
    QTest::newRow("unchecked") << true << QStringList{"toggle", "Accept"} << false << false;
    // Reset unchecks the box, so Level 5 is emitted again.
    QTest::newRow("Reset goes back to Level 5") << true << QStringList{"Reset", "Accept"} << false << false;
}

void VXConverterOptionsWindowTest::mat73Box() {
    QFETCH(bool, openedWith73);
    QFETCH(QStringList, actions);
    QFETCH(bool, checked);
    QFETCH(bool, emitted73);

    Fixture f(Options{0, 0, 1000});
    // Default-built choices are the opening for the Level 5 rows, which expect the box unchecked.
    VXOutputChoices opened;
    if (openedWith73) opened.matVersion = vxfr::mat_version::v7_3;
    f.dialog->setOutputChoices(opened);
    QVERIFY(f.show());
    QCheckBox* box = f.dialog->findChild<QCheckBox*>();
    QVERIFY(box);
    QCOMPARE(box->isChecked(), openedWith73);
    for (const QString& action : actions) {
        if (action == "toggle")
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        else
            f.perform(action);
    }
    QCOMPARE(box->isChecked(), checked);
    // Accept emits the options and the output choices exactly once each.
    QCOMPARE(f.emitted.size(), std::size_t{1});
    QCOMPARE(f.emittedChoices.size(), std::size_t{1});
    QCOMPARE(f.emittedChoices[0].matVersion == vxfr::mat_version::v7_3, emitted73);
}

// The HDF5 level and the Parquet codec as opened, a user's change, and what Accept emits.
void VXConverterOptionsWindowTest::compressionChoices_data() {
    QTest::addColumn<int>("openedLevel");
    QTest::addColumn<bool>("openedZstd");
    QTest::addColumn<QStringList>("actions");  // "type TEXT", "up", "down", "choose ITEM" or "Reset"
    QTest::addColumn<QString>("levelText");    // what the level shows before Accept
    QTest::addColumn<int>("emittedLevel");
    QTest::addColumn<bool>("emittedZstd");

    // Level 0 is shown as None.
    QTest::newRow("defaults") << 0 << true << QStringList{} << "None" << 0 << true;
    QTest::newRow("kept as opened") << 6 << false << QStringList{} << "6" << 6 << false;
    QTest::newRow("a level typed") << 0 << true << QStringList{"type 9"} << "9" << 9 << true;
    // Typing 10 goes one key at a time: 1 is taken, and the 0 that would pass 9 is refused, which
    // leaves 1.
    QTest::newRow("a level past 9 is not taken") << 0 << true << QStringList{"type 10"} << "1" << 1 << true;
    QTest::newRow("one step up from none") << 0 << true << QStringList{"up"} << "1" << 1 << true;
    // Stepping down from 1 reaches 0, which is shown as None.
    QTest::newRow("one step down to none") << 1 << true << QStringList{"down"} << "None" << 0 << true;
    QTest::newRow("Parquet uncompressed") << 3 << true << QStringList{"choose None"} << "3" << 3 << false;
    QTest::newRow("Parquet back to zstd") << 3 << false << QStringList{"choose zstd"} << "3" << 3 << true;
    // Reset leaves the level and the codec as they were opened.
    QTest::newRow("Reset leaves them") << 4 << false << QStringList{"Reset"} << "4" << 4 << false;
}

void VXConverterOptionsWindowTest::compressionChoices() {
    QFETCH(int, openedLevel);
    QFETCH(bool, openedZstd);
    QFETCH(QStringList, actions);
    QFETCH(QString, levelText);
    QFETCH(int, emittedLevel);
    QFETCH(bool, emittedZstd);

    Fixture f(Options{0, 0, 1000});
    VXOutputChoices opened;
    // Level and codec are set before the dialog is shown, so the widgets open with them.
    opened.hdf5Compression = unsigned(openedLevel);
    opened.parquetCodec = openedZstd ? vxfr::parquet_codec::zstd : vxfr::parquet_codec::none;
    f.dialog->setOutputChoices(opened);
    QVERIFY(f.show());
    auto* level = f.dialog->findChild<QSpinBox*>();
    QVERIFY(level);
    QComboBox* codec = nullptr;
    // The codec box is the one offering zstd, and every other combo box is skipped.
    for (QComboBox* box : f.dialog->findChildren<QComboBox*>())
        if (box->findText(QStringLiteral("zstd")) >= 0) codec = box;
    QVERIFY(codec);
    for (const QString& action : actions) {
        // Everything after the first space, which is empty for up, down and Reset.
        const QString argument = action.section(QLatin1Char(' '), 1);
        if (action.startsWith(QStringLiteral("type "))) {
            level->setFocus();
            level->selectAll();
            QTest::keyClick(level, Qt::Key_Backspace);
            QTest::keyClicks(level, argument);
        } else if (action == QStringLiteral("up")) {
            QTest::keyClick(level, Qt::Key_Up);
        } else if (action == QStringLiteral("down")) {
            QTest::keyClick(level, Qt::Key_Down);
        } else if (action.startsWith(QStringLiteral("choose "))) {
            // Selects the codec by index without the mouse; an unknown item gives index -1, which
            // clears the selection.
            codec->setCurrentIndex(codec->findText(argument));
        } else {
            f.perform(action);
        }
    }
    // The shown text is checked before Accept, so the None text for level 0 is seen as well.
    QCOMPARE(level->text(), levelText);
    f.perform(QStringLiteral("Accept"));

    QCOMPARE(f.emittedChoices.size(), std::size_t{1});
    QCOMPARE(int(f.emittedChoices[0].hdf5Compression), emittedLevel);
    QCOMPARE(f.emittedChoices[0].parquetCodec == vxfr::parquet_codec::zstd, emittedZstd);
}

void VXConverterOptionsWindowTest::deletesItselfWhenClosed() {
    Fixture f(Options{0, 0, 1000});
    QVERIFY(f.show());
    // Closing without Accept must delete the dialog and emit no options.
    f.dialog->close();
    // Runs deferred deletions so the QPointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.dialog.isNull());
    QVERIFY(f.emitted.empty());
}

// The batch choices as set, a user's change, and what Accept emits before the options.
void VXConverterOptionsWindowTest::batchChoices_data() {
    QTest::addColumn<bool>("keepGoing");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("skipExisting");
    QTest::addColumn<QString>("click");  // a radio button's or check box's text; empty: none
    QTest::addColumn<QString>("typed");  // into the folder field; empty: nothing
    QTest::addColumn<bool>("emittedKeepGoing");
    QTest::addColumn<QString>("emittedFolder");
    QTest::addColumn<bool>("emittedSkipExisting");

    // The check box text, used both to tick and to untick the box.
    const QString skip = QStringLiteral("Skip recordings whose outputs are up to date");
    QTest::newRow("defaults kept") << false << "" << false << ""
                                   << "" << false << "" << false;
    QTest::newRow("stored choices kept") << true << "/data/out" << true << ""
                                         << "" << true << "/data/out" << true;
    QTest::newRow("go on chosen") << false << "" << false << "Go on with the next recording"
                                  << "" << true << "" << false;
    QTest::newRow("stop chosen") << true << "" << false << "Stop the batch"
                                 << "" << false << "" << false;
    // Typing a folder on its own is enough to choose folder output.
    QTest::newRow("typing a folder chooses it") << false << "" << false << ""
                                                << "/data/out" << false << "/data/out" << false;
    // Choosing output beside each recording empties the emitted folder, even though one was
    // stored.
    QTest::newRow("beside drops the folder") << false << "/data/out" << false << "Beside each recording"
                                             << "" << false << "" << false;
    // Choosing folder output without naming a folder emits an empty folder.
    QTest::newRow("into a folder never named") << false << "" << false << "Into this folder:"
                                               << "" << false << "" << false;
    QTest::newRow("skip ticked") << false << "" << false << skip << "" << false << "" << true;
    QTest::newRow("skip unticked") << true << "/data/out" << true << skip << "" << true << "/data/out" << false;
}

void VXConverterOptionsWindowTest::batchChoices() {
    QFETCH(bool, keepGoing);
    QFETCH(QString, folder);
    QFETCH(bool, skipExisting);
    QFETCH(QString, click);
    QFETCH(QString, typed);
    QFETCH(bool, emittedKeepGoing);
    QFETCH(QString, emittedFolder);
    QFETCH(bool, emittedSkipExisting);

    // Default options, since only the batch choices matter in this test.
    Fixture f(Options{});
    // The brace order is keep going, folder, skip existing.
    f.dialog->setBatchChoices({keepGoing, folder, skipExisting});
    std::vector<VXBatchChoices> emitted;
    QObject::connect(f.dialog, &VXConverterOptionsWindow::batchChoicesSubmitted, f.dialog,
                     [&emitted, &f](const VXBatchChoices& choices) {
                         // Checked inside the slot, which shows the batch choices are emitted
                         // before any options record.
                         QVERIFY(f.emitted.empty());  // before the options
                         emitted.push_back(choices);
                     });
    // Matches buttons by exact text, radio buttons and check boxes alike.
    for (QAbstractButton* button : f.dialog->findChildren<QAbstractButton*>())
        if (button->text() == click) button->click();
    if (!typed.isEmpty()) {
        // The folder field is taken to be the last line edit, and the next check makes sure it is
        // not a limit field.
        auto* field = f.dialog->findChildren<QLineEdit*>().back();
        QVERIFY(!qobject_cast<TNValueField*>(field));
        QTest::keyClicks(field, typed);
    }
    // click() rather than a mouse click, so no focus change is involved.
    f.button(QStringLiteral("Accept"))->click();

    // One batch emission and one options emission for the single Accept.
    QCOMPARE(emitted.size(), std::size_t(1));
    QCOMPARE(f.emitted.size(), std::size_t(1));
    QCOMPARE(emitted[0].keepGoing, emittedKeepGoing);
    QCOMPARE(emitted[0].outputFolder, emittedFolder);
    QCOMPARE(emitted[0].skipExisting, emittedSkipExisting);
}

void VXConverterOptionsWindowTest::outputChoices_data() {
    QTest::addColumn<QString>("range");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<QString>("typed");          // replaces the range when not empty
    QTest::addColumn<QString>("delimiterItem");  // chosen when not empty
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("emittedRange");
    QTest::addColumn<bool>("emittedDecimalComma");
    // Columns: the opened range, delimiter and decimal comma; what is typed and chosen; whether
    // Accept emits; and the expected range and decimal comma.
    QTest::newRow("kept as opened") << "10:20" << ';' << true << ""
                                    << "" << true << "10:20" << true;
    // Choosing a comma delimiter turns the decimal comma off, since both would use the same
    // character.
    QTest::newRow("a comma delimiter clears the decimal comma") << "" << ';' << true << ""
                                                                << "Comma" << true << "" << false;
    // Opening with both already set also emits the decimal comma off.
    QTest::newRow("opened with the conflict") << "" << ',' << true << ""
                                              << "" << true << "" << false;
    // An ISO timestamp with an open end is accepted and emitted exactly as typed.
    QTest::newRow("an ISO range typed") << "" << ',' << false << "2026-03-14T09:30:00Z:"
                                        << "" << true << "2026-03-14T09:30:00Z:" << false;
    // A range that cannot be read makes Accept emit nothing, so the dialog stays open.
    QTest::newRow("a range that cannot be read stays open") << "" << ',' << false << "ten:20"
                                                            << "" << false << "" << false;
}

void VXConverterOptionsWindowTest::outputChoices() {
    QFETCH(QString, range);
    QFETCH(char, delimiter);
    QFETCH(bool, decimalComma);
    QFETCH(QString, typed);
    QFETCH(QString, delimiterItem);
    QFETCH(bool, accepted);
    QFETCH(QString, emittedRange);
    QFETCH(bool, emittedDecimalComma);

    Fixture f(Options{});
    VXOutputChoices opened;
    opened.timeRange = range;
    opened.csv.delimiter = delimiter;
    opened.csv.decimal_comma = decimalComma;
    // Header and time format are set only to check that they come back unchanged.
    opened.csv.header = vxfr::csv_header::names;
    opened.timeFormat = vxfr::time_format::iso;
    f.dialog->setOutputChoices(opened);
    std::vector<VXOutputChoices> emitted;
    QObject::connect(f.dialog, &VXConverterOptionsWindow::outputChoicesSubmitted, f.dialog,
                     [&emitted](const VXOutputChoices& choices) { emitted.push_back(choices); });
    if (!typed.isEmpty()) {
        for (QLineEdit* field : f.dialog->findChildren<QLineEdit*>()) {
            // The range field is found by its placeholder text.
            if (field->placeholderText() != QStringLiteral("Every row")) continue;
            field->clear();
            QTest::keyClicks(field, typed);
        }
    }
    if (!delimiterItem.isEmpty()) {
        for (QComboBox* box : f.dialog->findChildren<QComboBox*>())
            if (const int item = box->findText(delimiterItem); item >= 0) box->setCurrentIndex(item);
    }
    f.button(QStringLiteral("Accept"))->click();

    // The options and the output choices are emitted together or not at all.
    QCOMPARE(emitted.size(), std::size_t(accepted ? 1 : 0));
    QCOMPARE(f.emitted.size(), std::size_t(accepted ? 1 : 0));
    if (!accepted) return;
    QCOMPARE(emitted[0].timeRange, emittedRange);
    QCOMPARE(emitted[0].csv.decimal_comma, emittedDecimalComma);
    QVERIFY(emitted[0].csv.header == vxfr::csv_header::names);
    QVERIFY(emitted[0].timeFormat == vxfr::time_format::iso);
    // The delimiter is ',' after choosing Comma, and otherwise the opened one.
    QCOMPARE(emitted[0].csv.delimiter, delimiterItem == "Comma" ? ',' : delimiter);
}

QTEST_MAIN(VXConverterOptionsWindowTest)
#include "VXConverterOptionsWindow_test.moc"
