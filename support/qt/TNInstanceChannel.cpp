/*
 * Lets a second start hand its command-line paths to the instance already running for the user,
 * over a local socket named by a key. The running instance calls listen(), then
 * acceptConnections() and readMessage() read one string list per connection, answer with a single
 * byte and emit eventPathsReceived. A second start calls the static send(), which retries the
 * connection until the deadline, writes the list and waits for that byte. Both sides encode with
 * the same fixed QDataStream version.
 */
#include "support/qt/TNInstanceChannel.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

// The running instance's answer once it has taken the paths.
constexpr char taken = 'k';
// Both ends pin this version, so a sender and a receiver built against different Qt versions still
// encode the list the same way.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

}  // namespace

TNInstanceChannel::TNInstanceChannel(QObject* parent) : QObject(parent) {
    // Only the user who created the socket may connect to it.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &TNInstanceChannel::acceptConnections);
}

QString TNInstanceChannel::socketPath(const QString& key) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(key);
}

bool TNInstanceChannel::listen(const QString& key) {
    const QString path = socketPath(key);
    // Clears a socket file left by a crashed instance; otherwise listen() would fail on the stale
    // name.
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

void TNInstanceChannel::acceptConnections() {
    // One newConnection signal may stand for several waiting clients, so every pending one is
    // taken.
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        // Bytes may already be buffered before readyRead was connected, so a read is tried at
        // once.
        readMessage(socket);
    }
}

void TNInstanceChannel::readMessage(QLocalSocket* socket) {
    // A message may arrive in pieces: read it whole or wait for the rest.
    QDataStream in(socket);
    in.setVersion(streamVersion);
    in.startTransaction();
    QStringList paths;
    in >> paths;
    // On an incomplete list the transaction rolls the stream back, and the next readyRead retries
    // from the start.
    if (!in.commitTransaction()) return;
    // The answer goes out before the signal, so the sender's wait does not include the time the
    // slots take.
    socket->write(&taken, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit eventPathsReceived(paths);
}

bool TNInstanceChannel::send(const QString& key, const QStringList& paths, int timeoutMs) {
    // One deadline spans connecting, writing and waiting for the answer together.
    const QDeadlineTimer deadline(timeoutMs);
    const QString path = socketPath(key);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(deadline.remainingTime()))) break;
        if (deadline.hasExpired()) return false;
        // No server yet (an instance still starting): retry every 50 ms until the deadline.
        QThread::msleep(50);
    }

    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << paths;
    socket.write(message);
    socket.flush();  // whatever does not fit now goes out while waiting for the answer
    // Fails on timeout or on a disconnect before any answer byte.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return false;
    char answer = 0;
    // No byte, or any byte other than the agreed one, counts as not taken.
    return socket.getChar(&answer) && answer == taken;
}
