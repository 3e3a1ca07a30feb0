#pragma once
// A run context for window tests: the "windows" fixture database opened as the program's
// connection, a recording desktop, and the audit count seen through the status texts.

#include "core/app_context.h"
#include "core/recording_desktop.h"
#include "support/test_support.h"

class QComboBox;
class QHeaderView;
class QTableView;

namespace zytest {

class WindowRun {
public:
    WindowRun();
    ~WindowRun();

    zy::AppContext app;
    zy::RecordingDesktop desktop;
    TempFolder dir;

    // Every audit starts by showing its status text.
    int audits() const;

    // The report AuditCode gives for these arguments, audited aside from the run's records.
    QString engineReport(const QString& code, const QString& trade, bool isNew, bool importing,
                         bool specialZone, const QString& origin);
};

QStringList Items(const QComboBox* box);

// What a grid column needs to show its widest cell whole.
int ContentWidth(const QTableView* grid, int column);
// The mouse on the captions as the user drags the right edge of a column by dx pixels.
void DragColumnEdge(QHeaderView* header, int column, int dx);

// Configured report colour of the fixture run (red in the low byte).
inline constexpr std::uint32_t kConfiguredColor = 0x00804020;

}  // namespace zytest
