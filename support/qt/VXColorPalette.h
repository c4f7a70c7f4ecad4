#pragma once

#include <QColor>

// The fixed interface colours. The _75, _50 and _25 entries are lighter tints of their base.
struct VXColorPalette {
    static const QColor light_blue;
    static const QColor light_blue_75;
    static const QColor light_blue_50;
    static const QColor light_blue_25;
    static const QColor dark_blue;
    static const QColor dark_blue_75;
    static const QColor dark_blue_50;
    static const QColor dark_blue_25;
    static const QColor white;
};
