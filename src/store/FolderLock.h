#pragma once

#include "common/Outcome.h"

#include <QString>

#include <memory>

class QLockFile;

// One program per program folder: a second one would work on a database the
// first still shows, and a restore in one pulls the file from under the
// other. The lock is a file in the folder naming its holder; the system
// drops it when the process ends, however it ends, and a lock left by a
// process that is gone is taken over.
class FolderLock {
public:
    // Who holds the folder when it could not be taken.
    struct Holder {
        qint64 pid = 0;
        QString host;
        QString program;
    };
    enum class Result {
        Taken,
        HeldByOther, // see holder()
        Unwritable   // the folder takes no new file (read-only): nothing here can be changed by anybody
    };

    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static QString fileName() { return QStringLiteral("bookshop.lock"); }

    // Takes the lock at once or says who has it; never waits.
    Result take();
    bool isTaken() const;
    // Whether take() found the lock of a program that is gone: the last
    // program in this folder did not end, it died (killed, crashed, power cut).
    bool tookOverFromTheDead() const { return m_tookOver; }
    Holder holder() const { return m_holder; }
    void release();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    Holder m_holder;
    bool m_tookOver = false;
};
