#pragma once

#include <QString>

class TNStyleLoader {
public:
    // The text of the style sheet at `path` (a resource or a file) decoded as UTF-8, or an empty
    // text when it is missing or unreadable.
    static QString loadStyleSheet(const QString& path);
};
