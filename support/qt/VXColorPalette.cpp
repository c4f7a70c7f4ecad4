#include "support/qt/VXColorPalette.h"

// constinit: the colours are ready before any dynamic initialiser, in whatever order the
// translation units start, so a widget built by another static may use them.
constinit const QColor VXColorPalette::light_blue{0x48, 0xb8, 0xe7};
constinit const QColor VXColorPalette::light_blue_75{0x76, 0xca, 0xed};
constinit const QColor VXColorPalette::light_blue_50{0xa3, 0xdc, 0xf3};
constinit const QColor VXColorPalette::light_blue_25{0xd1, 0xed, 0xf9};
constinit const QColor VXColorPalette::dark_blue{0x46, 0x50, 0x62};
constinit const QColor VXColorPalette::dark_blue_75{0x74, 0x7c, 0x89};
constinit const QColor VXColorPalette::dark_blue_50{0xa2, 0xa8, 0xb0};
constinit const QColor VXColorPalette::dark_blue_25{0xd1, 0xd3, 0xd8};
constinit const QColor VXColorPalette::white{0xff, 0xff, 0xff};
