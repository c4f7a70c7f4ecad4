#pragma once

#include <QObject>
#include <QString>

// Reads style sheets for the style loader. The theme fields and the change signal are kept for
// applications that switch themes at run time; this one loads a single sheet at start-up.
class TNThemer : public QObject {
    Q_OBJECT

public:
    explicit TNThemer(QObject* parent = nullptr);

    QString getStyleSheet(const QString& path) const;

    // The file's text decoded as UTF-8, or an empty text when it is missing or unreadable.
    static QString _fileContent(const QString& path);

signals:
    void eventThemeChanged();

private:
    QString themePath;
    QString themeName;
};
