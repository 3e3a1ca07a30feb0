#pragma once
// A batch run and a database restore must not overlap: the restore closes the database the
// run reads, and the run lets window events through between its rows. Each marks the audit
// window while it goes; the other refuses to start.

#include <QObject>
#include <QString>

namespace zy {

inline constexpr const char* kBatchRunningProperty = "zyBatchRunning";
inline constexpr const char* kRestoreRunningProperty = "zyRestoreRunning";

inline const QString kRestoreWhileBatch =
    QStringLiteral("成批審核正在進行，不能恢復資料庫；請等候這次審核完成。");
inline const QString kBatchWhileRestore = QStringLiteral("資料庫恢復正在進行，不能開始成批審核。");

inline bool IsMarked(const QObject* window, const char* property)
{
    return window && window->property(property).toBool();
}

// Marks the window for as long as the object lives.
class RunMark {
public:
    RunMark(QObject* window, const char* property) : window_(window), property_(property)
    {
        if (window_) window_->setProperty(property_, true);
    }
    ~RunMark()
    {
        if (window_) window_->setProperty(property_, false);
    }
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;

private:
    QObject* window_;
    const char* property_;
};

}  // namespace zy
