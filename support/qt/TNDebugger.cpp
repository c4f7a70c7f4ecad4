/*
 * Routes Qt log messages to standard error with a severity prefix, adding the source file, line
 * and function for warnings and worse.
 */
#include "support/qt/TNDebugger.h"

#include <QByteArray>

#include <cstdio>

void TNDebugger::QtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The message goes out in the locale's encoding, and null context strings become empty so no
    // %s receives a null pointer.
    const QByteArray text = message.toLocal8Bit();
    const char* const file = context.file ? context.file : "";
    const char* const function = context.function ? context.function : "";
    // The cast matches the %u conversion used for the line.
    const auto line = static_cast<unsigned>(context.line);
    switch (type) {
    case QtDebugMsg: std::fprintf(stderr, "Qt Debug: %s\n", text.constData()); break;
    case QtInfoMsg: std::fprintf(stderr, "Qt Info: %s\n", text.constData()); break;
    case QtWarningMsg:
        std::fprintf(stderr, "Qt Warning: %s (%s:%u, %s)\n", text.constData(), file, line, function);
        break;
    case QtCriticalMsg:
        std::fprintf(stderr, "Qt Critical: %s (%s:%u, %s)\n", text.constData(), file, line, function);
        break;
    case QtFatalMsg: std::fprintf(stderr, "Qt Fatal: %s (%s:%u, %s)\n", text.constData(), file, line, function); break;
    }
}
