#pragma once
// frmTip: the tip of the day. One tip at random from the tip file, another on "下一貼(&N)";
// its check box is the per-user switch that opens the dialog at start-up.

#include "core/app_context.h"
#include "tips/tip_book.h"
#include "widgets/window_layout_ui.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace zy {

class FrmTip : public QDialog, private WindowSkeleton {
    Q_OBJECT
public:
    explicit FrmTip(AppContext& app, QWidget* parent = nullptr);
    ~FrmTip() override;

    // From the menu: created, loaded and shown modally; gone when this returns.
    static void showModal(AppContext& app, QWidget* parent);
    // After start-up: loaded and shown without waiting; it deletes itself when closed.
    static FrmTip* showModeless(AppContext& app, QWidget* parent);

    // The load handler: captions, the switch ticked (and so stored), the tips, the place.
    void load();

    QLabel* lblTipText() const { return lblTipText_; }
    QCheckBox* chkLoadTipsAtStartup() const { return chkLoadTipsAtStartup_; }
    QPushButton* cmdNextTip() const { return cmdNextTip_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    const TipBook* tips() const { return tips_.get(); }

private:
    void nextTip();
    void displayCurrentTip();

    AppContext& app_;
    std::unique_ptr<TipBook> tips_;
    QWidget* picture1_ = nullptr;
    QLabel* label1_ = nullptr;
    QLabel* lblTipText_ = nullptr;
    QCheckBox* chkLoadTipsAtStartup_ = nullptr;
    QPushButton* cmdNextTip_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
};

}  // namespace zy
