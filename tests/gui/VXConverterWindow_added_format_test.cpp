// The main window against the table of tests/engine/added_format.cpp (csv and tally): its
// buttons, the choice it remembers and the batch it starts follow the table, with no line of the
// window changed.

#include "vx_converter_window/VXConverterWindow.h"

#include "tests/engine/added_format.h"
#include "tests/gui/job_format.h"
#include "vx_converter_window/TNRadioButton.h"

#include <QGroupBox>
#include <QLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A window whose batches only record the format they were asked for.
std::unique_ptr<VXConverterWindow> makeWindow(std::vector<DEVezoVerurizurFormat>& started) {
    // The lambda captures started by reference, so that vector must outlive every window built
    // here.
    return std::make_unique<VXConverterWindow>([&started](vxfr::conversion_job job) {
        // A job whose format formatOf cannot tell is not recorded.
        if (const std::optional<DEVezoVerurizurFormat> format = formatOf(job)) started.push_back(*format);
        // Each batch gets a new cancellation flag that starts unset and is never answered with a
        // result.
        return std::make_shared<std::atomic<bool>>(false);
    });
}

}  // namespace

class VXConverterWindowAddedFormatTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsFollowTheTable();
    void choiceIsRememberedAndStarted();

private:
    QTemporaryDir settingsFolder;
};

void VXConverterWindowAddedFormatTest::initTestCase() {
    QVERIFY(settingsFolder.isValid());
    // Redirects user-scope settings into the temporary folder, so the remembered choice never
    // reaches the user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Varden Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("VX File Converter"));
}

void VXConverterWindowAddedFormatTest::buttonsFollowTheTable() {
    std::vector<DEVezoVerurizurFormat> started;
    auto window = makeWindow(started);
    QStringList labels;
    // The radio buttons sit in the layout of the window's first QGroupBox. Other layout items fail
    // the qobject_cast and are skipped.
    QLayout* row = window->findChild<QGroupBox*>()->layout();
    for (int i = 0; i < row->count(); ++i)
        if (auto* button = qobject_cast<TNRadioButton*>(row->itemAt(i)->widget())) labels << button->text();
    // Only the added table's two formats appear, in table order.
    QCOMPARE(labels, (QStringList{".csv", ".tly"}));
}

void VXConverterWindowAddedFormatTest::choiceIsRememberedAndStarted() {
    std::vector<DEVezoVerurizurFormat> started;
    {
        auto window = makeWindow(started);
        for (TNRadioButton* button : window->findChildren<TNRadioButton*>())
            if (button->text() == QStringLiteral(".tly")) button->click();
        QCOMPARE(QSettings().value(QStringLiteral("File Format/format-id")).toString(),
                 QStringLiteral("DEVezoVerurizurFormatTally"));
    }
    auto reopened = makeWindow(started);
    // Starting with no files still records the format of the batch, which is the remembered one.
    reopened->start();
    QCOMPARE(started, std::vector<DEVezoVerurizurFormat>{vxfr::testing::tally_format});
}

QTEST_MAIN(VXConverterWindowAddedFormatTest)
#include "VXConverterWindow_added_format_test.moc"
