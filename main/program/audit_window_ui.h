#pragma once
// frmMainhs: the main audit window. The user types or picks a commodity code, sets the
// audit choices and reads the audit report; every other function is reached from here.

#include "core/app_context.h"
#include "widgets/audit_choices_ui.h"
#include "widgets/report_box_ui.h"
#include "widgets/window_layout_ui.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QStringListModel;
class QSystemTrayIcon;

namespace zy {

class BatchCommands;
class HoverFrame;
class PictureButton;
class WindowTray;

class FrmMainhs : public QMainWindow, private WindowSkeleton {
    Q_OBJECT
public:
    explicit FrmMainhs(AppContext& app, QWidget* parent = nullptr);
    ~FrmMainhs() override;

    // The window's load handler: geometry, lists from the database, remembered choices.
    void load();
    // Fonts and colours of DisplaySettings for the report box and the code list.
    void applyDisplaySettings();

    // Back from the code query window: its state is mirrored, its place and size handed over
    // when this window is normal; then this window shows and the code query window hides.
    void showFromCodeQuery();
    // To the code query window (menu entry and picture button).
    void switchToCodeQuery();

    QLabel* statusPanel(int index) const { return panels_[index]; }
    QPlainTextEdit* txtView() const { return txtView_; }
    QListView* list1() const { return list1_; }
    QLineEdit* txtInput() const { return txtInput_; }
    const AuditChoiceControls& choiceControls() const { return choices_; }
    QMenu* popupMenu() const { return menu_; }
    QSystemTrayIcon* trayIcon() const;

    // The batch commands, made at the first use; their progress and report show here.
    BatchCommands& batchCommands();
    // The picture button CmdCp and the menu entry "成批審核".
    void setBatchStartsEnabled(bool enabled);

    // Save, print and word processor.
    ReportHooks reportHooks;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildPictureButtons(QWidget* central);
    void placeControls();
    void relayout();
    void audit();
    // The tax calculator, starting from this window's code and origin.
    void openCalculator();
    void codeChanged(const QString& text);
    void setCodeAndAudit(const QString& code);
    void tradeChosen();
    void originChosen();
    bool previewKey(QKeyEvent* event);
    void clearHover();
    void setMenuLinkHot(bool hot);
    void showPopupMenu();
    void exportRebateQuery();
    void feedbackMail();
    void recommendationMail();
    void openHelp();
    void showBatchProgress(int done, int total);

    AppContext& app_;
    QWidget* central_;  // before the controls made in the initialiser list
    AuditChoiceControls choices_;
    QLabel* panels_[3] = {};
    QLineEdit* txtInput_ = nullptr;
    QListView* list1_ = nullptr;
    QStringListModel* codes_ = nullptr;
    QStringList codeItems_;
    QPlainTextEdit* txtView_ = nullptr;
    QLabel* labels_[5] = {};  // Label1(0) to Label1(4)
    QLabel* label2_ = nullptr;
    PictureButton* buttons_[4] = {};  // CmdCp, CmdCbm, CmdMnjs, CmdCkts
    std::unique_ptr<HoverFrame> frames_[4];
    QLabel* menuUp_ = nullptr;  // a link: blue, bold and underlined under the mouse
    QMenu* menu_ = nullptr;
    WindowTray* tray_ = nullptr;
    QAction* batchEntry_ = nullptr;
    BatchCommands* batch_ = nullptr;
    AuditResult shownReport_;  // what the report box shows, as a batch run starts from it
    QPointer<QProgressBar> progress_;
    bool settingCode_ = false;  // the code box is set by the list, which audits once itself
    bool unloading_ = false;
};

}  // namespace zy
