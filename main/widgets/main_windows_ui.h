#pragma once
// What a window may ask of the program's two main windows (the audit window and the code
// query window) without knowing them: the program wires the real ones, tests a recording fake.

#include <QString>
#include <optional>

class QWidget;

namespace zy {

class MainWindows {
public:
    virtual ~MainWindows() = default;

    // The hand-over between the two: the one shown takes the other's place, size and state.
    virtual void showAuditWindow() = 0;
    virtual void showCodeQueryWindow() = 0;
    // Unloads the audit window, whose handler saves and ends the program.
    virtual void endProgram() = 0;
    // The hint panel of both status bars.
    virtual void setHint(const QString& text) = 0;
    // Fonts and colours of the display settings, in both windows.
    virtual void applyDisplaySettings() = 0;
    // The audit window back to its default size, centred, unless minimised or maximised.
    virtual void placeAuditWindowAtDefault() = 0;
    // The audit window's place and the choices written as at exit; the error text if any.
    virtual std::optional<QString> saveAuditWindowState() = 0;
    // A batch run is processing rows.
    virtual bool batchRunning() const = 0;
    // While a restore replaces the files no batch may start.
    virtual void setRestoreRunning(bool running) = 0;
    // The parent of a dialog opened for the program as a whole.
    virtual QWidget* dialogParent() = 0;
};

}  // namespace zy
