/*
 * Registers the bundled Noto Sans file once per process, through the pool's constructor on its
 * first instance() call, and keeps a font of the registered family. If registration fails, a
 * warning is logged and the stored font stays at its default.
 */
#include "support/qt/VXFontPool.h"

#include <QFontDatabase>
#include <QStringList>
#include <QtGlobal>

VXFontPool& VXFontPool::instance() {
    // A function-local static, built on the first call; C++ makes that first construction
    // thread-safe.
    static VXFontPool pool;
    return pool;
}

VXFontPool::VXFontPool() { loadFont(regular, QStringLiteral(":/vx_converter_window/Resources/NotoSans-Regular.ttf")); }

void VXFontPool::loadFont(QFont& font, const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    // A negative id means the file was not registered, so no families are looked up.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        // The style sheet then falls back to a system font; the application stays usable.
        qWarning("VXFontPool: cannot register the font %s", qUtf8Printable(path));
        return;
    }
    // -1 for size and weight keeps the defaults.
    QFont loaded(families.first(), -1, -1, false);
    loaded.setStyleStrategy(QFont::PreferAntialias);
    font = loaded;
}
