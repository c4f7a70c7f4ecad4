#pragma once
// QString as a text argument of cpprintf: it is passed on as UTF-8.

#include "support/core/cpprintf.h"

#include <QString>

#include <string>

template <>
struct vx::printf_text<QString> {
    static std::string utf8(const QString& text);
};
