#pragma once
// Keeps a second copy of the application from running for the same user: a running instance
// holds a small named shared memory segment, and a named system semaphore serialises every step
// that touches it across processes. Only whether the segment exists matters; its bytes are never
// used. The keys hold the user, so every user of a machine may run an instance of their own.

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

class TNRunGuard {
public:
    // Derives the keys from `name` and `user` and removes a segment left behind by an instance
    // that died without letting go of it.
    explicit TNRunGuard(const QString& name, const QString& user = currentUser());
    ~TNRunGuard();
    TNRunGuard(const TNRunGuard&) = delete;
    TNRunGuard& operator=(const TNRunGuard&) = delete;

    // True if this process may run; the guard then holds the segment until release().
    bool tryToRun();
    // True if some other holder of the segment exists; false when this guard is the holder.
    bool isAnotherRunning();
    void release();

    const QString& lockKey() const { return lockKey_; }
    const QString& memoryKey() const { return memoryKey_; }
    // Where the running instance of this name and user takes messages from a second start.
    const QString& channelKey() const { return channelKey_; }

    // The user this process runs as: the numeric user id where there is one, which no rename
    // changes, otherwise the login name.
    static QString currentUser();

private:
    const QString lockKey_;
    const QString memoryKey_;
    const QString channelKey_;
    QSharedMemory sharedMemory_;
    QSystemSemaphore memoryLock_;
};
