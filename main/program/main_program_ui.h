#pragma once
// Main: start-up of the main program, in the order the program has always followed.

#include "core/app_context.h"

#include <QLocalServer>
#include <QLockFile>
#include <memory>

namespace zy {

class FrmMainhs;
class FrmMainn;
class FrmS;
class ProgramWindows;

class MainProgram {
public:
    // desktop: the real one in the program, a recording one in tests.
    MainProgram(QString programFolder, Desktop& desktop, QString userSettingsFile = QString());
    ~MainProgram();

    // Runs the start-up steps. False when the program must end now (another instance, which is
    // asked to show its window, or a missing required file); the windows then do not exist.
    bool start();

    AppContext& context() { return app_; }
    // The two main windows once started; null before.
    FrmMainhs* auditWindow() const { return audit_.get(); }
    FrmMainn* codeQueryWindow() const { return codeQuery_.get(); }

    // The single-instance lock file of this user and a program folder.
    static QString LockPath(const QString& programFolder);
    // The local socket a second start uses to ask the running copy to show its window.
    static QString ShowRequestName(const QString& programFolder);

    // The running copy's main window back in front: unminimised, raised and activated.
    void bringToFront();

private:
    AppContext app_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> showRequests_;
    std::unique_ptr<FrmS> splash_;
    std::unique_ptr<FrmMainhs> audit_;
    std::unique_ptr<FrmMainn> codeQuery_;
    std::unique_ptr<ProgramWindows> windows_;
};

}  // namespace zy
