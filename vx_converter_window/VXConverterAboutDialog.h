#pragma once

#include <QDialog>

class QTabWidget;

// The "About" and "License" tabs behind Help > About...: application and reader versions, the
// maker's notice and contact address, and the acknowledgements page. Fixed in size; deletes itself
// when closed, since the window makes a new one for every request.
class VXConverterAboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit VXConverterAboutDialog(QWidget* parent = nullptr);

private:
    QTabWidget* tabWidget;
};
