// Loaded into the real application by QT_QPA_GENERIC_PLUGINS=vxdialogwatcher, so an end-to-end
// test can run the executable as it ships. It reports on standard error, one line each, when
// the first top-level window appears and what every modal dialog showed (closing the dialog),
// and once standard input ends it closes the windows as a user would, again and again while
// the window refuses because a batch is still running. A line on standard input before that
// asks for the rows of the window's lists, one line each.

#include "tests/gui/dialog_watcher.h"

#include <QApplication>
#include <QDialog>
#include <QGenericPlugin>
#include <QSocketNotifier>
#include <QTreeWidget>
#include <QWidget>

#include <unistd.h>
#include <cstdio>

namespace {

void report(const char* what, const QString& text) {
    std::fprintf(stderr, "vxdialogwatcher: %s: %s\n", what, text.toUtf8().constData());
    std::fflush(stderr);
}

class ApplicationDriver : public QObject {
public:
    ApplicationDriver() : stdinNotifier(STDIN_FILENO, QSocketNotifier::Read) {
        connect(&dialogs, &DialogWatcher::dialogClosed, this,
                [](const SeenDialog& dialog) { report("dialog", dialog.title + QStringLiteral(" | ") + dialog.text); });
        connect(&windowPoll, &QTimer::timeout, this, &ApplicationDriver::reportWindow);
        windowPoll.start(10);
        connect(&stdinNotifier, &QSocketNotifier::activated, this, &ApplicationDriver::readInput);
        connect(&closeRetry, &QTimer::timeout, this, [] { QApplication::closeAllWindows(); });
    }

private:
    void reportWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && !qobject_cast<QDialog*>(widget)) {
                report("window", widget->windowTitle());
                windowPoll.stop();
                return;
            }
        }
    }

    void readInput() {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            reportLists();
            return;
        }
        stdinNotifier.setEnabled(false);
        report("input closed", QString());
        QApplication::closeAllWindows();
        closeRetry.start(50);
    }

    // Each top-level row of every list in the windows, its columns separated by " | ".
    static void reportLists() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            for (const QTreeWidget* tree : window->findChildren<QTreeWidget*>()) {
                for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                    const QTreeWidgetItem* item = tree->topLevelItem(row);
                    QStringList columns;
                    for (int column = 0; column < item->columnCount(); ++column) columns << item->text(column);
                    report("row", columns.join(QStringLiteral(" | ")));
                }
            }
        }
        report("rows end", QString());
    }

    DialogWatcher dialogs;
    QTimer windowPoll;
    QTimer closeRetry;
    QSocketNotifier stdinNotifier;
};

}  // namespace

class DialogWatcherPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "dialog_watcher_plugin.json")

public:
    QObject* create(const QString&, const QString&) override { return new ApplicationDriver; }
};

#include "dialog_watcher_plugin.moc"
