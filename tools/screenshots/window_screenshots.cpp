// window_screenshots OUTPUT_FOLDER
//
// Writes window-idle.png, open-file-dialog.png, window-running.png, window-warning.png and
// failure-box.png: the main window as start-up styles it, idle, the file dialog of File > Open
// file..., the window in the middle of a batch with its list, the batch ended with a recording cut
// short, and the message box of a failed batch with its details shown. The batches are staged
// through the window's batch starter, so the pictures show a chosen moment (the second of four
// recordings half done) rather than whatever a real conversion reaches when the picture is taken.

#include "engine/batch/conversion_job.h"
#include "tools/screenshots/screenshot_support.h"
#include "vx_converter_window/VXConverterWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

namespace {

struct StagedBatch {
    vx::function<void(int, double)> progress;
    vx::function<void(int, vxfr::batch_result)> recordingDone;
    vx::function<void(vxfr::batch_result)> done;
};

// What converting `path` to `rows` rows in one CSV file reports, ended as `end` says.
vxfr::batch_result converted(const QString& path, std::uint64_t rows, vxfr::data_end end = {}) {
    vxfr::batch_result outcome;
    std::string output = path.toStdString();
    output.replace(output.size() - 2, 2, "csv");
    outcome.outputs.emplace_back(output);
    outcome.converted.push_back({path.toStdString(), {{output}, rows, rows * 24, {}, end, {}}});
    return outcome;
}

// Takes the picture of the next modal dialog of type T from inside its own event loop, then
// closes it; false when it cannot save the picture.
template <typename T>
bool saveNextDialog(const QDir& folder, const char* name, const std::function<void()>& open) {
    bool ok = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            watch.stop();
            // A message box's details are the picture's point: shown, as after a click on the button.
            for (QAbstractButton* button : dialog->template findChildren<QAbstractButton*>())
                if (button->text().startsWith(QStringLiteral("Show Details"))) button->click();
            screenshots::settle(300);
            ok = screenshots::save(*dialog, folder, name);
            dialog->reject();
        }
    });
    watch.start(20);
    open();
    return ok;
}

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
    VXConverterWindow window([&batch](vxfr::conversion_job job) {
        batch = StagedBatch{std::move(job.progress), std::move(job.recording_done), std::move(job.done)};
        return std::make_shared<std::atomic<bool>>(false);
    });
    window.show();
    screenshots::settle(300);
    bool ok = screenshots::save(window, folder, "window-idle.png");

    // Qt's own file dialog, as a desktop without a platform file dialog shows it, opened in a
    // folder of recordings.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    const QTemporaryDir recordingsHome;
    for (const char* name : {"actuator_v3.vx", "bench_supply_v1.vx", "logger_v4.vx", "strain_bridge_v2.vx"})
        QFile(recordingsHome.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QDir::setCurrent(recordingsHome.path());
    ok = saveNextDialog<QFileDialog>(folder, "open-file-dialog.png", [&] { window.handleOpenFiles(); }) && ok;

    QList<QUrl> recordings;
    for (const char* name : {"run1.vx", "run2.vx", "run3.vx", "run4.vx"})
        recordings << QUrl::fromLocalFile(QDir::temp().filePath(QString::fromLatin1(name)));
    window.prepareFiles(recordings);
    batch->recordingDone(0, converted(recordings[0].toLocalFile(), 12480));
    batch->progress(1, 0.5);
    screenshots::settle(380);  // the arrow a third of a turn on
    ok = screenshots::save(window, folder, "window-running.png") && ok;

    // The second recording was cut inside a chunk: its rows up to the cut stand, and the batch
    // ends amber.
    vxfr::data_end cut;
    cut.how = vxfr::data_end::kind::cut_in_chunk;
    cut.at_byte = 5640;
    cut.chunk_end = 5656;
    vxfr::batch_result whole;
    for (int k = 1; k < 4; ++k) {
        const vxfr::batch_result one =
            converted(recordings[k].toLocalFile(), k == 1 ? 230 : 12480, k == 1 ? cut : vxfr::data_end{});
        batch->recordingDone(k, one);
        whole.converted.push_back(one.converted.front());
    }
    batch->done(whole);
    screenshots::settle(300);
    ok = screenshots::save(window, folder, "window-warning.png") && ok;

    // The failure box names the recording that failed behind its "Show Details..." button, shown.
    window.prepareFiles(recordings.mid(0, 2));
    ok = saveNextDialog<QMessageBox>(folder, "failure-box.png",
                                     [&] {
                                         batch->done({vxfr::error::io_failure,
                                                      {},
                                                      "3: Failed to create output file (28: No space left on device)",
                                                      recordings[1].toLocalFile().toStdString(),
                                                      {},
                                                      {}});
                                     }) &&
         ok;
    return ok ? 0 : 1;
}
