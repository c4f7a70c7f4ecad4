#include "support/qt/TNThemer.h"

#include <QFile>

TNThemer::TNThemer(QObject* parent) : QObject(parent) {}

QString TNThemer::getStyleSheet(const QString& path) const { return _fileContent(path); }

QString TNThemer::_fileContent(const QString& path) {
    QFile file(path);
    // A missing sheet leaves the application unstyled; it is not worth a message.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    file.close();
    return QString::fromUtf8(bytes);
}
