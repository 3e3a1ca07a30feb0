#pragma once
// The one way the program replaces a file: everything goes to a temporary file in the same
// folder, every write and the flush are checked, and only then is it renamed over the
// target. On any failure the old file stays byte for byte as it was, and the caller gets a
// description that names the file and the reason.

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <optional>

namespace zy {

// A path as a message shows it: with the platform's own separators.
QString Shown(const QString& path);

// Opens `file` for reading, a regular file only: a pipe or a device would never end, or end
// where it likes. Otherwise the message to show: "找不到檔案 '<file>'。" (also for a folder),
// "'<file>' 不是一般的檔案，無法讀取。" or "無法讀取檔案 '<file>'：<reason>".
std::optional<QString> OpenRegularFile(QFile& file);

// The reason of a failed system call as the user reads it: "磁碟空間不足" for a full disk,
// "權限不足" for a refused access, and the like; the system's own text for the rest.
QString ErrnoReason(int error);
// The reason `file` failed: from errno when the failing call set it (the caller clears errno
// before the call), otherwise the device's own text.
QString FileFailureReason(const QFileDevice& file, int error);

// A file the program writes by name must be a regular file or not yet exist: a symbolic link
// would have the write land outside the folder, a FIFO or a folder cannot hold it. The message
// naming the file and what is in its place, or nullopt.
std::optional<QString> CheckWriteTarget(const QString& path);

// "無法寫入檔案 '<file>'：<reason>".
QString WriteFailure(const QString& path, const QString& reason);

class SafeFileWriter {
public:
    explicit SafeFileWriter(const QString& path);
    ~SafeFileWriter();  // not committed: the temporary file is removed, the target untouched
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // A folder the user may not create files in, with an existing writable target: the target
    // is rewritten in place, and on a failure its old bytes are written back.
    void allowInPlace() { inPlace_ = true; }

    bool open();
    // False once any write has failed; later writes are ignored.
    bool write(const QByteArray& bytes);
    // Flushes and renames; the error's description, or nullopt when the file is complete.
    std::optional<QString> commit();
    // The description of the first failure so far (empty when none).
    QString error() const { return error_; }

private:
    bool fail(const QString& reason);
    void discard();

    QString path_;
    QSaveFile file_;
    QByteArray oldBytes_;  // only for the in-place case
    bool inPlace_ = false;
    bool existed_ = false;
    bool opened_ = false;
    bool failed_ = false;
    QString error_;
};

// An existing file the user may not write to (a read-only settings file, say).
bool IsReadOnlyFile(const QString& path);

// The whole file in one go.
std::optional<QString> WriteFileSafely(const QString& path, const QByteArray& bytes,
                                       bool allowInPlace = false);

// A copy that leaves `to` as it was unless every byte arrived.
std::optional<QString> CopyFileSafely(const QString& from, const QString& to);

}  // namespace zy
