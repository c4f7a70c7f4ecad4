#include "support/qt/TNStyleLoader.h"

#include "support/qt/TNThemer.h"

QString TNStyleLoader::loadStyleSheet(const QString& path) { return themer().getStyleSheet(path); }

TNThemer& TNStyleLoader::themer() {
    // Created on first use, race-free, and destroyed at exit; it has no parent to outlive.
    static TNThemer instance(nullptr);
    return instance;
}
