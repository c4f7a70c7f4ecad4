// dialog_screenshots OUTPUT_FOLDER
//
// Writes options-dialog.png, about-dialog.png and about-license.png: the Preferences dialog with
// the limits the main window starts from, and both tabs of the About dialog, styled as start-up
// styles the application.

#include "support/qt/TNAppVersion.h"
#include "tools/screenshots/screenshot_support.h"
#include "vx_converter_window/VXConverterAboutDialog.h"
#include "vx_converter_window/VXConverterOptionsWindow.h"

#include <QApplication>
#include <QTabWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::optional<QDir> prepared = screenshots::prepare(argc, argv, "dialog_screenshots");
    if (!prepared) return 64;
    const QDir& folder = *prepared;
    QCoreApplication::setApplicationVersion(TNAppVersion::getAppVersion().asStringWithBuild());

    bool ok = true;
    {
        // Both dialogs delete themselves when closed; closing them here ends their lives.
        auto* options = new VXConverterOptionsWindow(vx::convert::options_t{});
        options->setBatchChoices({true, QStringLiteral("/home/user/converted")});
        options->show();
        screenshots::settle(200);
        ok = screenshots::save(*options, folder, "options-dialog.png") && ok;
        options->close();
    }
    {
        auto* about = new VXConverterAboutDialog;
        about->show();
        screenshots::settle(200);
        ok = screenshots::save(*about, folder, "about-dialog.png") && ok;
        about->findChild<QTabWidget*>()->setCurrentIndex(1);
        screenshots::settle(100);
        ok = screenshots::save(*about, folder, "about-license.png") && ok;
        about->close();
    }
    screenshots::settle(50);
    return ok ? 0 : 1;
}
