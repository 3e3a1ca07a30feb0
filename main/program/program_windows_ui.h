#pragma once
// The program's two main windows as the other windows see them.

#include "core/app_context.h"
#include "widgets/main_windows_ui.h"

namespace zy {

class FrmMainhs;
class FrmMainn;

class ProgramWindows : public MainWindows {
public:
    // Either window may be missing (tests of one window); the other's requests then do little.
    ProgramWindows(AppContext& app, FrmMainhs* audit, FrmMainn* codeQuery);

    void showAuditWindow() override;
    void showCodeQueryWindow() override;
    void endProgram() override;
    void setHint(const QString& text) override;
    void applyDisplaySettings() override;
    void placeAuditWindowAtDefault() override;
    std::optional<QString> saveAuditWindowState() override;
    bool batchRunning() const override;
    void setRestoreRunning(bool running) override;
    QWidget* dialogParent() override;

private:
    double dpi() const;

    AppContext& app_;
    FrmMainhs* audit_;
    FrmMainn* codeQuery_;
};

}  // namespace zy
