#pragma once
// Keeps a second copy of the application from running: a running instance holds a small named
// shared memory segment, and a named system semaphore serialises every step that touches it
// across processes. Only whether the segment exists matters; its bytes are never used.

#include <QSharedMemory>
#include <QString>
#include <QSystemSemaphore>

class TNRunGuard {
public:
    // Derives both keys from `name` and removes a segment left behind by an instance that died
    // without letting go of it.
    explicit TNRunGuard(const QString& name);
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

private:
    const QString lockKey_;
    const QString memoryKey_;
    QSharedMemory sharedMemory_;
    QSystemSemaphore memoryLock_;
};
