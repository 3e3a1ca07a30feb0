#pragma once
// frmMainn: the code query window with the catalogue tree.

#include "core/app_context.h"

#include <QMainWindow>

class QLabel;
class QPlainTextEdit;
class QTableView;
class QTreeWidget;

namespace zy {

class FrmMainn : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMainn(AppContext& app, QWidget* parent = nullptr);

    void load();
    // Text font (face, size, bold, italic, colour) for TxtView; size, bold and italic only
    // for the tree; the table font for the grid.
    void applyDisplaySettings();

    QLabel* statusPanel(int index) const { return panels_[index]; }
    QPlainTextEdit* txtView() const { return txtView_; }
    QTreeWidget* tree() const { return list1_; }
    QTableView* grid() const { return dglist_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& app_;
    QLabel* panels_[3] = {};
    QTreeWidget* list1_ = nullptr;
    QPlainTextEdit* txtView_ = nullptr;
    QTableView* dglist_ = nullptr;
};

}  // namespace zy
