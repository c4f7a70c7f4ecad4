#pragma once

#include <QFont>
#include <QString>

// Registers the application's bundled font, so that the family the style sheet names exists on
// every system whatever fonts it has installed.
class VXFontPool {
public:
    // The process-wide pool, created on the first call and kept until the process exits.
    static VXFontPool& instance();

    // Registers the font file at `path` and makes `font` a font of its first family, drawn with
    // antialiasing. When the file cannot be registered `font` is left as it was.
    static void loadFont(QFont& font, const QString& path);

    const QFont& regularFont() const { return regular; }

    VXFontPool(const VXFontPool&) = delete;
    VXFontPool& operator=(const VXFontPool&) = delete;

private:
    VXFontPool();

    QFont regular;
    QFont fallback;  // Qt's default font, kept beside the bundled one
};
