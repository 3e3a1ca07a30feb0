#pragma once
// The batch commands of the main audit window: the run (menu entry "成批審核" and the picture
// button CmdCp), viewing the input and the output workbook, and the guard that keeps a second
// run and the window's closing away while rows are processed.

#include "batch/batch_audit.h"
#include "core/app_context.h"

#include <QObject>
#include <QPointer>
#include <QProgressBar>

#include <memory>

namespace zy {

class FrmMainhs;

class BatchCommands : public QObject {
    Q_OBJECT
public:
    BatchCommands(AppContext& app, FrmMainhs* window);
    ~BatchCommands() override;

    // The window's batch commands, made at the first use.
    static BatchCommands& Of(AppContext& app, FrmMainhs* window);
    // True (after telling the user) when a run is processing rows, so the window stays open.
    static bool RefuseClose(FrmMainhs* window);

    // RunBatchAudit: the options dialog, the rows, the completion notice in the report box.
    void run();
    // "查看輸入文件" and "查看輸出文件": the program folder's "input.xls" and "output.xls".
    void viewInput();
    void viewOutput();

    bool running() const { return batch_.running(); }
    BatchAudit& engine() { return batch_; }
    // The progress shown in the status bar during a run (none otherwise).
    QProgressBar* progressBar() const { return progress_; }

private:
    void showProgress(int done, int total);
    void setStartEnabled(bool enabled);

    AppContext& app_;
    FrmMainhs* window_;
    BatchAudit batch_;
    QPointer<QProgressBar> progress_;
};

}  // namespace zy
