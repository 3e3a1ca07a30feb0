#include "batch/batch_commands_ui.h"

#include "batch/batch_options_ui.h"
#include "core/run_exclusion.h"

#include <QWidget>

namespace zy {

BatchCommands::BatchCommands(AppContext& app, QWidget* window)
    : QObject(window),
      app_(app),
      window_(window),
      batch_(app.db, app.records.displaySettings, *app.desktop, app.categoryList, app.programFolder)
{
    batch_.hooks.askOptions = [this] { return ShowBatchOptions(app_, window_); };
    batch_.hooks.showContext = [this](const QString& text) { emit contextChanged(text); };
    batch_.hooks.progress = [this](int done, int total) { emit progress(done, total); };
    batch_.hooks.showReport = [this](const QString& text, std::uint32_t color) { emit report(text, color); };
}

BatchCommands::~BatchCommands() = default;

void BatchCommands::run()
{
    if (batch_.running()) {
        batch_.RunBatchAudit();  // tells the user a run is going
        return;
    }
    if (IsMarked(window_, kRestoreRunningProperty)) {
        app_.desktop->message(kAppTitle, kBatchWhileRestore, MessageIcon::Information);
        return;
    }
    emit runningChanged(true);
    const RunMark mark(window_, kBatchRunningProperty);
    batch_.RunBatchAudit();
    emit runningChanged(false);
}

void BatchCommands::viewInput()
{
    OpenInExcel(*app_.desktop, app_.programFolder + QStringLiteral("input.xls"));
}

void BatchCommands::viewOutput()
{
    OpenInExcel(*app_.desktop, app_.programFolder + QStringLiteral("output.xls"));
}

}  // namespace zy
