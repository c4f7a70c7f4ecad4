// window_screenshots OUTPUT_FOLDER
//
// Writes window-idle.png, window-running.png and failure-box.png: the main window as start-up
// styles it, idle, in the middle of a batch, and the message box of a failed batch. The batch
// is staged through the window's batch starter, so the pictures show a chosen moment (the
// second of four recordings half done) rather than whatever a real conversion reaches when the
// picture is taken.

#include "tools/screenshots/screenshot_support.h"
#include "vx_converter_window/VXConverterWindow.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <optional>

namespace {

struct StagedBatch {
    vx::function<void(int, double)> progress;
    vx::function<void(vxfr::error, vx::strarray)> done;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const std::optional<QDir> prepared = screenshots::prepare(argc, argv, "window_screenshots");
    if (!prepared) return 64;
    const QDir& folder = *prepared;
    // Settings of its own, so the pictures show the defaults and the user's choices stay as they are.
    const QTemporaryDir settingsHome;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());

    std::optional<StagedBatch> batch;
    VXConverterWindow window([&batch](vx::strarray, DEVezoVerurizurFormat, vx::convert::options_t,
                                      vx::function<void(int, double)> progress,
                                      vx::function<void(vxfr::error, vx::strarray)> done) {
        batch = StagedBatch{std::move(progress), std::move(done)};
        return std::make_shared<std::atomic<bool>>(false);
    });
    window.show();
    screenshots::settle(300);
    bool ok = screenshots::save(window, folder, "window-idle.png");

    QList<QUrl> recordings;
    for (const char* name : {"run1.vx", "run2.vx", "run3.vx", "run4.vx"})
        recordings << QUrl::fromLocalFile(QDir::temp().filePath(QString::fromLatin1(name)));
    window.prepareFiles(recordings);
    batch->progress(1, 0.5);
    screenshots::settle(380);  // the arrow a third of a turn on
    ok = screenshots::save(window, folder, "window-running.png") && ok;

    // The failure box is modal: take its picture from inside its own event loop, then close it.
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            boxWatch.stop();
            screenshots::settle(100);
            ok = screenshots::save(*box, folder, "failure-box.png") && ok;
            box->reject();
        }
    });
    boxWatch.start(20);
    batch->done(vxfr::error::io_failure, {});
    return ok ? 0 : 1;
}
