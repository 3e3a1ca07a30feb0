#pragma once
// One batch run per program folder at a time, across processes: the window and zytool both
// hold an exclusive lock on a file beside "output.xls" while they write it. The system lets
// go of the lock when its holder ends, however it ends, so a killed run never blocks the next.

#include <QString>

namespace zy {

// The lock file's name in the program folder.
inline constexpr const char* kBatchLockName = "output.xls.lock";

class BatchRunLock {
public:
    BatchRunLock() = default;
    ~BatchRunLock();
    BatchRunLock(const BatchRunLock&) = delete;
    BatchRunLock& operator=(const BatchRunLock&) = delete;

    // Takes the folder's lock without waiting. False with `error` set when another run holds
    // it (the message names that run: program, process, start) or the lock file cannot be made.
    bool acquire(const QString& programFolder, QString* error);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace zy
