#pragma once
// FrmTs: the export rebate rate query window. A code prefix, a goods name fragment or both
// find the rows of the rebate catalogue; a double-click on a row opens its audit.

#include "core/app_context.h"
#include "widgets/window_layout_ui.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zy {

class BoundQueryGrid;
class GridColumnWidths;

class FrmTs : public QDialog, private WindowSkeleton {
    Q_OBJECT
public:
    explicit FrmTs(AppContext& app, QWidget* parent = nullptr);

    // Creates, loads and shows the window modally; it is gone when this returns. `loaded` runs
    // once the window is loaded, before the user works in it.
    static void showFor(AppContext& app, QWidget* parent, const std::function<void()>& loaded = {});

    // The load handler: the grid's connection, the place on the screen, the table font,
    // the captions. The grid stays empty until the first query.
    void load();

    // Enter or CmdOK: queries what the two boxes hold.
    void runRebateQuery();
    // Captions come from the result; widths from the settings file.
    void setRebateColumns(int count);
    // A double-click on a grid row.
    void openRowAudit(int row);

    // Opens the audit result window for records.codeToAudit; tests put their own in.
    std::function<void(const QString& code, const QString& appendedRates)> openAuditResultHook;

    QLineEdit* txtHs() const { return txtHs_; }
    QLineEdit* txtName() const { return txtName_; }
    QPushButton* cmdOK() const { return cmdOK_; }
    QPushButton* cmdCancel() const { return cmdCancel_; }
    QTableView* grid() const { return dts_; }
    BoundQueryGrid* gridSource() const { return rts_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keepMinimumSize();
    void relayout();

    AppContext& app_;
    QLabel* t_ = nullptr;
    QLineEdit* txtHs_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QPushButton* cmdOK_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QTableView* dts_ = nullptr;
    BoundQueryGrid* rts_ = nullptr;
    GridColumnWidths* widths_ = nullptr;
};

}  // namespace zy
