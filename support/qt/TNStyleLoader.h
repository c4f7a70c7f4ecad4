#pragma once

#include <QString>

class TNThemer;

class TNStyleLoader {
public:
    // The text of the style sheet at `path` (a resource or a file), or an empty text.
    static QString loadStyleSheet(const QString& path);

private:
    static TNThemer& themer();
};
