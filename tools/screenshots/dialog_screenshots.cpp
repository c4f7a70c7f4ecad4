// dialog_screenshots OUTPUT_FOLDER
//
// Writes options-dialog.png, about-dialog.png and about-license.png: the Preferences dialog with
// the limits the main window starts from, and both tabs of the About dialog, styled as start-up
// styles the application.

#include "support/qt/TNAppVersion.h"
#include "support/qt/TNStyleLoader.h"
#include "support/qt/VXFontPool.h"
#include "vx_converter_window/VXConverterAboutDialog.h"
#include "vx_converter_window/VXConverterOptionsWindow.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>

namespace {

bool save(QWidget& widget, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "dialog_screenshots: cannot write %s\n", path.toUtf8().constData());
        return false;
    }
    std::printf("%s\n", path.toUtf8().constData());
    return true;
}

void settle(int ms) {
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(ms);
    while (pause.isActive()) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_screenshots OUTPUT_FOLDER\n");
        return 64;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());

    QCoreApplication::setOrganizationName(QStringLiteral("Varden Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("VX File Converter"));
    QCoreApplication::setApplicationVersion(TNAppVersion::getAppVersion().asStringWithBuild());
    VXFontPool::instance();
    application.setStyleSheet(TNStyleLoader::loadStyleSheet(QStringLiteral(":/vx_converter_window/Resources/style.qss")));

    bool ok = true;
    {
        // Both dialogs delete themselves when closed; closing them here ends their lives.
        auto* options = new VXConverterOptionsWindow(vx::convert::options_t{0, 0, 1000});
        options->show();
        settle(200);
        ok = save(*options, folder, "options-dialog.png") && ok;
        options->close();
    }
    {
        auto* about = new VXConverterAboutDialog;
        about->show();
        settle(200);
        ok = save(*about, folder, "about-dialog.png") && ok;
        about->findChild<QTabWidget*>()->setCurrentIndex(1);
        settle(100);
        ok = save(*about, folder, "about-license.png") && ok;
        about->close();
    }
    settle(50);
    return ok ? 0 : 1;
}
