#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("無法讀取檔案 '%1'：%2").arg(Shown(path), file.errorString());
    return std::nullopt;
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
    if (!file_.open(QIODevice::WriteOnly)) return fail(file_.errorString());
    opened_ = true;
    return true;
}

bool SafeFileWriter::write(const QByteArray& bytes)
{
    if (failed_ || !opened_) return false;
    // A buffered write may report success and fail later: the device's error says so.
    if (file_.write(bytes) != bytes.size() || file_.error() != QFileDevice::NoError)
        return fail(file_.errorString());
    return true;
}

std::optional<QString> SafeFileWriter::commit()
{
    if (!opened_ && !failed_) fail(QStringLiteral("檔案未開啟"));
    if (!failed_ && (!file_.flush() || file_.error() != QFileDevice::NoError)) fail(file_.errorString());
    if (!failed_ && !file_.commit()) fail(file_.errorString());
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
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("無法讀取檔案 %1：%2").arg(Shown(from), in.errorString());
    SafeFileWriter out(to);
    if (!out.open()) return out.error();
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (!out.write(chunk)) return out.commit();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("無法讀取檔案 %1：%2").arg(Shown(from), in.errorString());
    return out.commit();
}

}  // namespace zy
