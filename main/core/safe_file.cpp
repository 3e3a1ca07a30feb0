#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace zy {

QString Shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

std::optional<QString> OpenRegularFile(QFile& file)
{
    const QString path = file.fileName();
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) return QStringLiteral("找不到檔案 '%1'。").arg(Shown(path));
    if (!info.isFile()) return QStringLiteral("'%1' 不是一般的檔案，無法讀取。").arg(Shown(path));
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("無法讀取檔案 '%1'：%2").arg(Shown(path), FileFailureReason(file, errno));
    return std::nullopt;
}

QString ErrnoReason(int error)
{
    switch (error) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return QStringLiteral("磁碟空間不足");
        case EFBIG:
            return QStringLiteral("磁碟空間不足或超過檔案大小的上限");
        case EACCES:
        case EPERM:
            return QStringLiteral("權限不足");
        case EROFS:
            return QStringLiteral("所在的磁碟是唯讀的");
        case ENOENT:
            return QStringLiteral("找不到檔案或資料夾");
        case ENOTDIR:
            return QStringLiteral("路徑中有一部分不是資料夾");
        case EISDIR:
            return QStringLiteral("這是一個資料夾");
        case EIO:
            return QStringLiteral("磁碟讀寫錯誤");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("檔案正被使用");
        case ENAMETOOLONG:
            return QStringLiteral("路徑太長");
        case ELOOP:
            return QStringLiteral("符號連結太多層或不允許");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("開啟的檔案太多");
        case ENOMEM:
            return QStringLiteral("記憶體不足");
        default:
            return QStringLiteral("%1（錯誤碼 %2）")
                .arg(QString::fromLocal8Bit(std::strerror(error)))
                .arg(error);
    }
}

QString FileFailureReason(const QFileDevice& file, int error)
{
    return error != 0 ? ErrnoReason(error) : file.errorString();
}

std::optional<QString> CheckWriteTarget(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;  // not there yet
    QString what;
    if (S_ISLNK(st.st_mode))
        what = QStringLiteral("符號連結");
    else if (S_ISDIR(st.st_mode))
        what = QStringLiteral("資料夾");
    else if (S_ISFIFO(st.st_mode))
        what = QStringLiteral("具名管道（FIFO）");
    else if (!S_ISREG(st.st_mode))
        what = QStringLiteral("特殊檔案");
    if (what.isEmpty()) return std::nullopt;
    return QStringLiteral("'%1' 是%2，不是一般的檔案；程式只寫入一般的檔案，請移除或改名後再試。")
        .arg(Shown(path), what);
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    if (info.isSymLink() || !info.isFile())
        return QStringLiteral("'%1' 不是一般的檔案；程式只寫入一般的檔案，請移除或改名後再試。")
            .arg(Shown(path));
    return std::nullopt;
#endif
}

QString WriteFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("無法寫入檔案 '%1'：%2").arg(Shown(path), reason);
}

SafeFileWriter::SafeFileWriter(const QString& path) : path_(path), file_(path) {}

SafeFileWriter::~SafeFileWriter()
{
    if (opened_) discard();
}

void SafeFileWriter::discard()
{
    // Committing a cancelled file closes it: the temporary file goes, and a file written in
    // place is left for the caller to put right (the destructor alone could remove it).
    if (file_.isOpen()) {
        file_.cancelWriting();
        file_.commit();
    }
    opened_ = false;
}

bool SafeFileWriter::fail(const QString& reason)
{
    if (!failed_) {
        failed_ = true;
        error_ = WriteFailure(path_, reason.isEmpty() ? QStringLiteral("寫入失敗") : reason);
    }
    return false;
}

bool SafeFileWriter::open()
{
    if (inPlace_) {
        // Kept so that a failed rewrite in place can put them back.
        QFile old(path_);
        existed_ = old.open(QIODevice::ReadOnly);
        if (existed_) oldBytes_ = old.readAll();
        file_.setDirectWriteFallback(true);
    }
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly)) return fail(FileFailureReason(file_, errno));
    opened_ = true;
    return true;
}

bool SafeFileWriter::write(const QByteArray& bytes)
{
    if (failed_ || !opened_) return false;
    // A buffered write may report success and fail later: the device's error says so.
    errno = 0;
    if (file_.write(bytes) != bytes.size() || file_.error() != QFileDevice::NoError)
        return fail(FileFailureReason(file_, errno));
    return true;
}

std::optional<QString> SafeFileWriter::commit()
{
    if (!opened_ && !failed_) fail(QStringLiteral("檔案未開啟"));
    errno = 0;
    if (!failed_ && (!file_.flush() || file_.error() != QFileDevice::NoError))
        fail(FileFailureReason(file_, errno));
    errno = 0;
    if (!failed_ && !file_.commit()) fail(FileFailureReason(file_, errno));
    if (!failed_) {
        opened_ = false;
        return std::nullopt;
    }
    discard();
    // Rewritten in place and cut short: the old bytes go back.
    if (inPlace_ && existed_) {
        QFile current(path_);
        const bool same = current.open(QIODevice::ReadOnly) && current.readAll() == oldBytes_;
        current.close();
        QFile back(path_);
        if (!same && back.open(QIODevice::WriteOnly | QIODevice::Truncate)) back.write(oldBytes_);
    }
    return error_;
}

bool IsReadOnlyFile(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() && !fi.isWritable();
}

std::optional<QString> WriteFileSafely(const QString& path, const QByteArray& bytes, bool allowInPlace)
{
    SafeFileWriter out(path);
    if (allowInPlace) out.allowInPlace();
    if (out.open()) out.write(bytes);
    return out.commit();
}

std::optional<QString> CopyFileSafely(const QString& from, const QString& to)
{
    QFile in(from);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("無法讀取檔案 %1：%2").arg(Shown(from), FileFailureReason(in, errno));
    SafeFileWriter out(to);
    if (!out.open()) return out.error();
    QByteArray chunk;
    errno = 0;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (!out.write(chunk)) return out.commit();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("無法讀取檔案 %1：%2").arg(Shown(from), FileFailureReason(in, errno));
    return out.commit();
}

}  // namespace zy
