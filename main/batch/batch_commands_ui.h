#pragma once
// The batch commands of the main audit window: the run (menu entry "成批審核" and the picture
// button CmdCp) and viewing the input and the output workbook. The window owns them and shows
// what they report through their signals: running or not, the progress, the row's context and
// the completion notice.

#include "batch/batch_audit.h"
#include "core/app_context.h"

#include <QObject>

#include <cstdint>

class QWidget;

namespace zy {

class BatchCommands : public QObject {
    Q_OBJECT
public:
    // window: the parent of the options dialog and the holder of the run marks.
    BatchCommands(AppContext& app, QWidget* window);
    ~BatchCommands() override;

    // RunBatchAudit: the options dialog, the rows, the completion notice.
    void run();
    // "查看輸入文件" and "查看輸出文件": the program folder's "input.xls" and "output.xls".
    void viewInput();
    void viewOutput();

    bool running() const { return batch_.running(); }
    BatchAudit& engine() { return batch_; }

signals:
    void runningChanged(bool running);
    void progress(int done, int total);
    void contextChanged(const QString& text);
    void report(const QString& text, std::uint32_t color);

private:
    AppContext& app_;
    QWidget* window_;
    BatchAudit batch_;
};

}  // namespace zy
