#include "program/program_windows_ui.h"

#include "codequery/code_query_window_ui.h"
#include "core/run_exclusion.h"
#include "core/startup.h"
#include "core/twips.h"
#include "program/audit_window_ui.h"
#include "settings/display_settings.h"
#include "widgets/window_layout_ui.h"

#include <QLabel>

namespace zy {

ProgramWindows::ProgramWindows(AppContext& app, FrmMainhs* audit, FrmMainn* codeQuery)
    : app_(app), audit_(audit), codeQuery_(codeQuery)
{
}

double ProgramWindows::dpi() const
{
    return app_.desktop->logicalDpi();
}

void ProgramWindows::showAuditWindow()
{
    if (codeQuery_ && audit_)
        HandOverWindow(codeQuery_, audit_, app_.records.windowGeometry, dpi());
    else if (audit_)
        audit_->show();
}

void ProgramWindows::showCodeQueryWindow()
{
    if (codeQuery_ && audit_)
        HandOverWindow(audit_, codeQuery_, app_.records.windowGeometry, dpi());
    else if (codeQuery_)
        codeQuery_->show();
}

void ProgramWindows::endProgram()
{
    if (audit_) audit_->close();
}

void ProgramWindows::setHint(const QString& text)
{
    if (codeQuery_) codeQuery_->statusPanel(1)->setText(text);
    if (audit_) audit_->statusPanel(1)->setText(text);
}

void ProgramWindows::applyDisplaySettings()
{
    if (audit_) audit_->applyDisplaySettings();
    if (codeQuery_) codeQuery_->applyDisplaySettings();
}

void ProgramWindows::placeAuditWindowAtDefault()
{
    if (!audit_ ||
        (audit_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const double d = dpi();
    const QSize screen = app_.desktop->screenSize();
    const WindowGeometry g =
        DefaultWindowPlace(QSize(PixelsToTwips(screen.width(), d), PixelsToTwips(screen.height(), d)));
    audit_->resize(TwipsToPixels(g.width, d), TwipsToPixels(g.height, d));
    audit_->move(TwipsToPixels(g.left, d), TwipsToPixels(g.top, d));
}

std::optional<QString> ProgramWindows::saveAuditWindowState()
{
    WindowGeometry& g = app_.records.windowGeometry;
    if (!audit_) return SaveState(app_.programFolder, g, app_.records.auditChoices, false, g.width, g.height);
    const double d = dpi();
    g.left = PixelsToTwips(audit_->x(), d);
    g.top = PixelsToTwips(audit_->y(), d);
    return SaveState(app_.programFolder, g, app_.records.auditChoices, audit_->isMinimized(),
                     WidgetTwipsWidth(audit_, d), WidgetTwipsHeight(audit_, d));
}

bool ProgramWindows::batchRunning() const
{
    return IsMarked(audit_, kBatchRunningProperty);
}

void ProgramWindows::setRestoreRunning(bool running)
{
    if (!audit_) return;
    audit_->setProperty(kRestoreRunningProperty, running);
    audit_->setBatchStartsEnabled(!running);
}

QWidget* ProgramWindows::dialogParent()
{
    return audit_;
}

}  // namespace zy
