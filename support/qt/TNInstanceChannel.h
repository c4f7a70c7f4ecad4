#pragma once
// Lets a second start of the application hand its command-line paths to the instance that already
// runs for the same user, instead of dropping them. The running instance listens on a local
// socket in the user's runtime folder (never shared with other users); a second start connects,
// sends the paths and waits until the running instance has taken them.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalSocket;

class TNInstanceChannel : public QObject {
    Q_OBJECT

public:
    explicit TNInstanceChannel(QObject* parent = nullptr);

    // Takes messages under `key` (TNRunGuard::channelKey). Only the holder of the run guard may
    // listen, so a socket found under that name is one a crashed instance left behind.
    bool listen(const QString& key);

    // Hands the paths to the instance listening under `key`; true once it has them. An instance
    // that is still starting gets until `timeoutMs` to begin listening.
    static bool send(const QString& key, const QStringList& paths, int timeoutMs = 5000);

    // The socket's path for a key.
    static QString socketPath(const QString& key);

signals:
    void eventPathsReceived(const QStringList& paths);

private:
    void acceptConnections();
    void readMessage(QLocalSocket* socket);

    QLocalServer server_;
};
