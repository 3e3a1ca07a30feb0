#pragma once
// A MainWindows that records what a window asked of the main windows.

#include "widgets/main_windows_ui.h"

#include <QString>
#include <QStringList>

namespace zytest {

class RecordingMainWindows : public zy::MainWindows {
public:
    QStringList calls;  // "showAuditWindow", "setHint 中國香港", ...
    bool batchIsRunning = false;
    QWidget* parent = nullptr;

    void showAuditWindow() override { calls << QStringLiteral("showAuditWindow"); }
    void showCodeQueryWindow() override { calls << QStringLiteral("showCodeQueryWindow"); }
    void endProgram() override { calls << QStringLiteral("endProgram"); }
    void setHint(const QString& text) override { calls << QStringLiteral("setHint ") + text; }
    void applyDisplaySettings() override { calls << QStringLiteral("applyDisplaySettings"); }
    void placeAuditWindowAtDefault() override { calls << QStringLiteral("placeAuditWindowAtDefault"); }
    std::optional<QString> saveAuditWindowState() override
    {
        calls << QStringLiteral("saveAuditWindowState");
        return std::nullopt;
    }
    bool batchRunning() const override { return batchIsRunning; }
    void setRestoreRunning(bool running) override
    {
        calls << QStringLiteral("setRestoreRunning %1").arg(running ? 1 : 0);
    }
    QWidget* dialogParent() override { return parent; }
};

}  // namespace zytest
