#include "batch/batch_lock.h"

#include "core/safe_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zy {

BatchRunLock::~BatchRunLock()
{
    release();
}

#ifdef Q_OS_UNIX

bool BatchRunLock::acquire(const QString& programFolder, QString* error)
{
    release();
    const QString path = QDir(programFolder).filePath(QString::fromLatin1(kBatchLockName));
    const QByteArray name = QFile::encodeName(path);
    // No link followed, and not handed on to the child that reads the input workbook.
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        if (error) *error = WriteFailure(path, ErrnoReason(errno));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        QByteArray holder(512, '\0');
        const ssize_t got = ::pread(fd, holder.data(), size_t(holder.size()), 0);
        ::close(fd);
        if (reason != EWOULDBLOCK) {
            if (error) *error = WriteFailure(path, ErrnoReason(reason));
            return false;
        }
        holder.resize(got > 0 ? qsizetype(got) : 0);
        const QStringList parts = QString::fromUtf8(holder).split(QLatin1Char('\n'));
        QString who = QStringLiteral("另一個程式");
        if (parts.size() >= 3 && !parts[1].isEmpty())
            who = QStringLiteral("%1（行程 %2，%3 開始）").arg(parts[0], parts[1], parts[2]);
        if (error)
            *error = QStringLiteral(
                         "%1 正在為程式資料夾 '%2' 成批審核；同一資料夾一次只能進行一個成批審核，"
                         "請等候它完成再試。")
                         .arg(who, Shown(programFolder));
        return false;
    }
    // Who holds the lock, for the message of a run that is refused.
    QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (program.isEmpty()) program = QStringLiteral("程式");
    const QByteArray who =
        (program + QLatin1Char('\n') + QString::number(QCoreApplication::applicationPid()) +
         QLatin1Char('\n') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
         QLatin1Char('\n'))
            .toUtf8();
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, who.constData(), size_t(who.size()), 0);
    }
    fd_ = fd;
    return true;
}

void BatchRunLock::release()
{
    if (fd_ < 0) return;
    // The file stays: removing it would let a run that opened it just before lock a file
    // nobody else sees. Emptied, it names no holder.
    [[maybe_unused]] const int truncated = ::ftruncate(fd_, 0);
    ::close(fd_);  // lets go of the lock
    fd_ = -1;
}

#else

bool BatchRunLock::acquire(const QString&, QString*)
{
    fd_ = 0;
    return true;
}

void BatchRunLock::release()
{
    fd_ = -1;
}

#endif

}  // namespace zy
