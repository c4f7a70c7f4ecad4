#pragma once
// The application's Qt message handler: one line per message on standard error.

#include <QString>
#include <QtGlobal>

class TNDebugger {
public:
    // For qInstallMessageHandler. Every message of every type is written, in the local 8-bit
    // encoding, with one fprintf call so that lines from several threads do not mix.
    static void QtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
};
