/*
 * Shared set-up for the screenshot programs: prepare checks for one argument, makes the absolute
 * output folder, and names and styles the application, while recording the program name that
 * save's error messages use.
 */
#include "tools/screenshots/screenshot_support.h"

#include "support/qt/TNStyleLoader.h"
#include "support/qt/VXFontPool.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

namespace screenshots {

namespace {
// Used in messages when save runs before any prepare call.
const char* program_name = "screenshots";
}

std::optional<QDir> prepare(int argc, char* argv[], const char* program) {
    // Set even when the usage check then fails.
    program_name = program;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", program);
        return std::nullopt;
    }
    // Absolute, as a program may change its working folder to show a dialog somewhere.
    QDir folder(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath());
    // A folder that cannot be made shows up later as save returning false.
    QDir().mkpath(folder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Varden Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("VX File Converter"));
    // Called only so that the pool exists before any widget is built.
    VXFontPool::instance();
    qApp->setStyleSheet(TNStyleLoader::loadStyleSheet(QStringLiteral(":/vx_converter_window/Resources/style.qss")));
    return folder;
}

bool save(QWidget& widget, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program_name, path.toUtf8().constData());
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

}  // namespace screenshots
