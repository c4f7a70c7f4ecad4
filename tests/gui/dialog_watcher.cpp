#include "tests/gui/dialog_watcher.h"

#include <QApplication>
#include <QDialog>

DialogWatcher::DialogWatcher(QObject* parent) : QObject(parent) {
    // A modal dialog runs its own event loop, in which this timer keeps firing.
    connect(&poll_, &QTimer::timeout, this, &DialogWatcher::closeModalDialog);
    poll_.start(10);
}

void DialogWatcher::closeModalDialog() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;

    SeenDialog entry;
    entry.className = QString::fromLatin1(dialog->metaObject()->className());
    entry.title = dialog->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        entry.text = box->text();
        entry.detailedText = box->detailedText();
        entry.icon = box->icon();
        entry.textInteraction = box->textInteractionFlags();
    }
    seen_.append(entry);
    // Rejecting answers a message box with its escape button and cancels a file dialog.
    dialog->reject();
    emit dialogClosed(entry);
}
