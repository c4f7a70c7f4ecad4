#pragma once
// Closes every modal dialog that opens while it watches and remembers what each one showed, so
// that code which asks the user something runs to its end in a test with nobody at the screen.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

struct SeenDialog {
    QString className;  // "QMessageBox", "QFileDialog", ...
    QString title;
    QString text;          // a message box's text; empty for other dialogs
    QString detailedText;  // a message box's details, behind its "Show Details..." button
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextInteractionFlags textInteraction;
};

class DialogWatcher : public QObject {
    Q_OBJECT

public:
    explicit DialogWatcher(QObject* parent = nullptr);

    const QList<SeenDialog>& seen() const { return seen_; }
    void clear() { seen_.clear(); }
    // While paused, dialogs stay open for the test to work with.
    void pause() { poll_.stop(); }
    void resume() { poll_.start(); }

signals:
    void dialogClosed(const SeenDialog& dialog);

private:
    void closeModalDialog();

    QTimer poll_;
    QList<SeenDialog> seen_;
};
