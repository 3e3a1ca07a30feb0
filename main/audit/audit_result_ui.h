#pragma once
// Frmresult: the audit result window. It audits the code it is given, shows the report with
// the given rates below it, and offers the audit choices, which it changes for the
// whole program.

#include "core/app_context.h"
#include "widgets/audit_choices_ui.h"
#include "widgets/report_box_ui.h"
#include "widgets/window_layout_ui.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zy {

class Frmresult : public QDialog, private WindowSkeleton {
    Q_OBJECT
public:
    // `appendedRates`: the text shown below the report (the rates of a grid row).
    Frmresult(AppContext& app, const QString& code, const QString& appendedRates, QWidget* parent = nullptr);

    // Creates, loads and shows the window modally; it is gone when this returns.
    static void showFor(AppContext& app, const QString& code, const QString& appendedRates, QWidget* parent);

    // The load handler: place and font, captions, lists, choices, the first audit.
    void load();
    // Audits the code with the window's choices and shows the report.
    void reaudit();

    QPlainTextEdit* txtResult() const { return txtResult_; }
    const AuditChoiceControls& choiceControls() const { return choices_; }

    ReportHooks reportHooks;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A window manager that minimises the window anyway gets it straight back: minimised,
    // it would leave its parent blocked with nothing to close.
    void changeEvent(QEvent* event) override;

private:
    void tradeChosen();
    void originChosen();
    void setHintPanels(const QString& text);
    void save();

    AppContext& app_;
    const QString code_;
    const QString appendedRates_;
    AuditChoiceControls choices_;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    QPlainTextEdit* txtResult_ = nullptr;
    QPushButton* command2_ = nullptr;
    QPushButton* cmdOK1_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

}  // namespace zy
