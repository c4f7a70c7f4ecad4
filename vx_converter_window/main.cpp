#include "support/core/main_thread_queue.h"
#include "support/qt/TNAppVersion.h"
#include "support/qt/TNDebugger.h"
#include "support/qt/TNRunGuard.h"
#include "support/qt/TNStyleLoader.h"
#include "support/qt/VXFontPool.h"
#include "vx_converter_window/VXConverterWindow.h"
#include "vx_converter_window/VXFileRegistry.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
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

    TNRunGuard guard(QStringLiteral("devezoverurizur"));
    if (!guard.tryToRun()) {
        const QString name = QCoreApplication::applicationName();
        QMessageBox::warning(nullptr, name, QObject::tr("Another %1 instance is running.").arg(name), QMessageBox::Ok);
        return 0;
    }

    VXFileRegistry::checkRegistry();
    VXFontPool::instance();
    application.setStyleSheet(
        TNStyleLoader::loadStyleSheet(QStringLiteral(":/vx_converter_window/Resources/style.qss")));

    VXConverterWindow window;
    window.show();
    if (argc > 1) {
        window.addFile(QFileInfo(QString::fromUtf8(argv[1])));
        window.start();
    }

    // Batches report through the main-thread queue; this timer is where the window receives them.
    // Declared last, so it goes first, before the window, the guard and the application.
    QTimer pump(&application);
    QObject::connect(&pump, &QTimer::timeout, [] { vx::main_thread_queue::shared().drain(); });
    pump.start(10);

    return QApplication::exec();
}
