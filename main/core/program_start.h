#pragma once
// What zy2004 and rezy both do before their first window: end with a clear line when there is
// no display, and let one copy run per user and program folder. Header only, on QtCore alone,
// because rezy links nothing of the main program.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QStandardPaths>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace zy {

// ---- No display --------------------------------------------------------------------------

namespace detail {

struct HeldMessage {
    QtMsgType type;
    QString text;
    QByteArray file, function, category;
    int line;
};

struct DisplayGuardState {
    const char* program = nullptr;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> held;
};

inline DisplayGuardState& GuardState()
{
    static DisplayGuardState state;
    return state;
}

inline void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    DisplayGuardState& s = GuardState();
    if (type == QtFatalMsg) {
        // The platform plugin found no display; Qt would abort after its own lines.
        std::fprintf(stderr, "%s: needs a graphical desktop; for the command line use zytool\n", s.program);
        std::fflush(stderr);
        std::_Exit(2);
    }
    s.held.append({type, text, QByteArray(context.file), QByteArray(context.function),
                   QByteArray(context.category), context.line});
}

}  // namespace detail

// Spans the construction of the application object: Qt's messages are held back meanwhile,
// and when no display can be opened the program prints one line and ends with status 2
// instead of Qt's abort. Once the application stands, release() passes the held messages on.
class NoDisplayGuard {
public:
    explicit NoDisplayGuard(const char* program)
    {
        detail::GuardState().program = program;
        detail::GuardState().previous = qInstallMessageHandler(detail::HoldMessage);
    }
    ~NoDisplayGuard() { release(); }
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

    void release()
    {
        detail::DisplayGuardState& s = detail::GuardState();
        if (!s.previous) return;
        const QtMessageHandler previous = s.previous;
        s.previous = nullptr;
        qInstallMessageHandler(previous);
        const QList<detail::HeldMessage> held = std::move(s.held);
        s.held.clear();
        for (const detail::HeldMessage& m : held) {
            const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                             m.function.isEmpty() ? nullptr : m.function.constData(),
                                             m.category.isEmpty() ? nullptr : m.category.constData());
            previous(m.type, context, m.text);
        }
    }
};

// ---- One copy per user and program folder ----------------------------------------------

// The user's runtime folder when the session has one, else the temp folder; empty when
// neither is an existing folder (a lock must never land in the current folder).
inline QString InstanceLockFolder()
{
    QStringList candidates;
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        candidates << QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    candidates << QDir::tempPath();
    for (const QString& c : candidates)
        if (!c.isEmpty() && QDir::isAbsolutePath(c) && QFileInfo(c).isDir()) return c;
    return QString();
}

// The lock of `program` for this user and program folder; empty when there is no folder for it.
inline QString InstanceLockPath(const QString& program, const QString& programFolder)
{
    const QString folder = InstanceLockFolder();
    if (folder.isEmpty()) return QString();
#ifdef Q_OS_UNIX
    const QString user = QString::number(::getuid());
#else
    const QString user = qEnvironmentVariable("USERNAME");
#endif
    const QByteArray key =
        QCryptographicHash::hash((user + QChar(0) + QDir(programFolder).canonicalPath()).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QDir(folder).filePath(program + QLatin1Char('-') + QString::fromLatin1(key) +
                                 QStringLiteral(".lock"));
}

// Takes the lock at `path` into `lock`. False only when another copy of this user holds it. A
// lock that cannot be made (no folder, no rights, a file of another user in the way) lets the
// program run as if no copy did, and `lock` stays empty: better two copies than none.
inline bool AcquireInstanceLock(const QString& path, std::unique_ptr<QLockFile>& lock)
{
    lock.reset();
    if (path.isEmpty()) return true;
    auto candidate = std::make_unique<QLockFile>(path);
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        return true;
    }
    if (candidate->error() != QLockFile::LockFailedError) return true;
#ifdef Q_OS_UNIX
    if (QFileInfo(path).ownerId() != ::getuid()) return true;
#endif
    return false;
}

}  // namespace zy
