#include "support/core/main_thread_queue.h"
#include "support/qt/TNAppVersion.h"
#include "support/qt/TNDebugger.h"
#include "support/qt/TNInstanceChannel.h"
#include "support/qt/TNRunGuard.h"
#include "support/qt/TNStyleLoader.h"
#include "support/qt/VXFontPool.h"
#include "vx_converter_window/VXConverterWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <clocale>

int main(int argc, char* argv[]) {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    qInstallMessageHandler(TNDebugger::QtMessageHandler);
    QApplication application(argc, argv);
    // The application object hands the user's locale to the C library as well. The writers print
    // with printf, which in a decimal-comma locale would write "0,5" into every output.
    std::setlocale(LC_NUMERIC, "C");

    QCoreApplication::setOrganizationName(QStringLiteral("Varden Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("VX File Converter"));
    QCoreApplication::setApplicationVersion(TNAppVersion::getAppVersion().asStringWithBuild());
    // Ties the window to its launcher: the application id on Wayland, the entry's icon and name
    // in task bars.
    QGuiApplication::setDesktopFileName(QStringLiteral("vx-file-converter"));

    // Everything after the program's name is a recording or folder to convert: a file manager
    // passes every selected file.
    QStringList paths;
    for (int i = 1; i < argc; ++i) paths << QString::fromUtf8(argv[i]);

    TNRunGuard guard(QStringLiteral("devezoverurizur"));
    if (!guard.tryToRun()) {
        // Open With on a few files while the window is up: the running window converts them. The
        // paths leave this folder, so they go as absolute ones.
        QStringList absolute;
        for (const QString& path : paths) absolute << QFileInfo(path).absoluteFilePath();
        if (!absolute.isEmpty() && TNInstanceChannel::send(guard.channelKey(), absolute)) return 0;
        const QString name = QCoreApplication::applicationName();
        QMessageBox::warning(nullptr, name, QObject::tr("Another %1 instance is running.").arg(name), QMessageBox::Ok);
        return 0;
    }

    TNInstanceChannel channel;
    channel.listen(guard.channelKey());

    VXFontPool::instance();
    application.setStyleSheet(
        TNStyleLoader::loadStyleSheet(QStringLiteral(":/vx_converter_window/Resources/style.qss")));

    VXConverterWindow window;
    window.show();
    QObject::connect(&channel, &TNInstanceChannel::eventPathsReceived, &window, &VXConverterWindow::queueFiles);
    if (!paths.isEmpty()) {
        for (const QString& path : paths) window.addFile(QFileInfo(path));
        window.start();
    }

    // Batches report through the main-thread queue; this timer is where the window receives them.
    // Declared last, so it goes first, before the window, the guard and the application.
    QTimer pump(&application);
    QObject::connect(&pump, &QTimer::timeout, [] { vx::main_thread_queue::shared().drain(); });
    pump.start(10);

    return QApplication::exec();
}
