#include "batch/batch_commands_ui.h"

#include "batch/batch_options_ui.h"
#include "core/run_exclusion.h"
#include "program/audit_window_ui.h"
#include "widgets/report_box_ui.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace zy {

BatchCommands::BatchCommands(AppContext& app, FrmMainhs* window)
    : QObject(window),
      app_(app),
      window_(window),
      batch_(app.db, app.records, *app.desktop, app.categoryList, app.programFolder)
{
    setObjectName(QStringLiteral("batchCommands"));
    batch_.hooks.askOptions = [this] { ShowBatchOptions(app_, window_); };
    batch_.hooks.showContext = [this](const QString& text) { window_->statusPanel(1)->setText(text); };
    batch_.hooks.progress = [this](int done, int total) { showProgress(done, total); };
    batch_.hooks.showReport = [this](const QString& text, std::uint32_t color) {
        ShowReport(window_->txtView(), text, color);
    };
}

BatchCommands::~BatchCommands() = default;

BatchCommands& BatchCommands::Of(AppContext& app, FrmMainhs* window)
{
    auto* commands =
        window->findChild<BatchCommands*>(QStringLiteral("batchCommands"), Qt::FindDirectChildrenOnly);
    return commands ? *commands : *new BatchCommands(app, window);
}

bool BatchCommands::RefuseClose(FrmMainhs* window)
{
    auto* commands =
        window->findChild<BatchCommands*>(QStringLiteral("batchCommands"), Qt::FindDirectChildrenOnly);
    if (!commands || !commands->running()) return false;
    // Closing the code query window asks this one to close while it may be hidden.
    if (!window->isVisible()) window->showFromCodeQuery();
    commands->app_.desktop->message(kAppTitle, kBatchBusy, MessageIcon::Information);
    return true;
}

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
    setStartEnabled(false);
    const RunMark mark(window_, kBatchRunningProperty);
    batch_.RunBatchAudit();
    delete progress_;
    setStartEnabled(true);
}

void BatchCommands::viewInput()
{
    OpenInExcel(*app_.desktop, app_.programFolder + QStringLiteral("input.xls"));
}

void BatchCommands::viewOutput()
{
    OpenInExcel(*app_.desktop, app_.programFolder + QStringLiteral("output.xls"));
}

void BatchCommands::showProgress(int done, int total)
{
    if (!progress_) {
        progress_ = new QProgressBar(window_->statusBar());
        progress_->setObjectName(QStringLiteral("batchProgress"));
        progress_->setFormat(QStringLiteral("%v / %m"));
        progress_->setMaximumWidth(220);
        window_->statusBar()->addPermanentWidget(progress_);
    }
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(done);
}

void BatchCommands::setStartEnabled(bool enabled)
{
    if (QWidget* button = window_->findChild<QWidget*>(QStringLiteral("CmdCp"))) button->setEnabled(enabled);
    if (QAction* entry = window_->findChild<QAction*>(QStringLiteral("cpsh"))) entry->setEnabled(enabled);
}

}  // namespace zy
