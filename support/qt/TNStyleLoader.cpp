#include "support/qt/TNStyleLoader.h"

#include <QFile>

QString TNStyleLoader::loadStyleSheet(const QString& path) {
    QFile file(path);
    // A missing sheet leaves the application unstyled; it is not worth a message.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}
