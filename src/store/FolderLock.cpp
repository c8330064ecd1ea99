#include "store/FolderLock.h"

#include "common/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

FolderLock::FolderLock(const QString& folder) : m_path(QDir(folder).filePath(fileName())) {}

FolderLock::~FolderLock() = default;

FolderLock::Result FolderLock::take() {
    if (isTaken())
        return Result::Taken;
    m_lock = std::make_unique<QLockFile>(m_path);
    // The program runs for days: a lock is stale only when its holder is gone
    // (or its number now belongs to another program), never by its age.
    m_lock->setStaleLockTime(0);
    // A program that ends removes its lock file; one still there is its
    // holder's, alive or dead.
    const bool leftBehind = QFileInfo::exists(m_path);
    if (m_lock->tryLock(0)) {
        m_tookOver = leftBehind;
        PrivateFiles::restrictFile(m_path);
        m_holder = {};
        return Result::Taken;
    }
    const QLockFile::LockError why = m_lock->error();
    m_holder = {};
    m_lock->getLockInfo(&m_holder.pid, &m_holder.host, &m_holder.program);
    m_lock.reset();
    return why == QLockFile::LockFailedError ? Result::HeldByOther : Result::Unwritable;
}

bool FolderLock::isTaken() const {
    return m_lock && m_lock->isLocked();
}

void FolderLock::release() {
    m_lock.reset(); // unlocks and removes the file
}
