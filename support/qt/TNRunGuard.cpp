#include "support/qt/TNRunGuard.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <cstdint>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// SHA-1 of "name@user" and the suffix, as 40 lower-case hex digits: fixed per name and user, so
// every build that uses the same name meets the same segment and semaphore, and another user's
// instance holds keys of its own. A numeric user holds no "@", so no two pairs give one text.
QString derive_key(const QString& name, const QString& user, const char* suffix) {
    QByteArray data = name.toUtf8();
    data.append('@');
    data.append(user.toUtf8());
    data.append(suffix);
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// Holds the semaphore for one step; released on every path out of it.
class semaphore_step {
public:
    explicit semaphore_step(QSystemSemaphore& semaphore) : semaphore_(semaphore) { semaphore_.acquire(); }
    ~semaphore_step() { semaphore_.release(1); }
    semaphore_step(const semaphore_step&) = delete;
    semaphore_step& operator=(const semaphore_step&) = delete;

private:
    QSystemSemaphore& semaphore_;
};

}  // namespace

TNRunGuard::TNRunGuard(const QString& name, const QString& user)
    : lockKey_(derive_key(name, user, "memLockKey")),
      memoryKey_(derive_key(name, user, "sharedMemKey")),
      channelKey_(derive_key(name, user, "channelKey")),
      sharedMemory_(memoryKey_),
      memoryLock_(lockKey_, 1, QSystemSemaphore::Open) {
    // A segment can outlive a process killed while attached. Attaching and dropping it removes
    // such a leftover when nobody else is attached, and leaves a live instance's segment alone.
    const semaphore_step step(memoryLock_);
    QSharedMemory leftover(memoryKey_);
    leftover.attach(QSharedMemory::ReadWrite);
}

TNRunGuard::~TNRunGuard() { release(); }

QString TNRunGuard::currentUser() {
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

bool TNRunGuard::isAnotherRunning() {
    if (sharedMemory_.isAttached()) return false;
    bool attached = false;
    {
        const semaphore_step step(memoryLock_);
        attached = sharedMemory_.attach(QSharedMemory::ReadWrite);
        if (attached) sharedMemory_.detach();
    }
    return attached;
}

bool TNRunGuard::tryToRun() {
    if (isAnotherRunning()) return false;
    bool created = false;
    {
        const semaphore_step step(memoryLock_);
        created = sharedMemory_.create(sizeof(std::uint64_t), QSharedMemory::ReadWrite);
    }
    if (created) return true;
    release();
    return false;
}

void TNRunGuard::release() {
    const semaphore_step step(memoryLock_);
    if (sharedMemory_.isAttached()) sharedMemory_.detach();
}
