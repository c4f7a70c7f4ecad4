/*
 * Turns a QString into a UTF-8 std::string for cpprintf's text arguments.
 */
#include "support/qt/cpprintf_qstring.h"

#include <QByteArray>

std::string vx::printf_text<QString>::utf8(const QString& text) { return text.toUtf8().toStdString(); }
