#pragma once
// frmMainn: the code query window with the catalogue tree, the notes and rules text and the
// code and name search grid.

#include "codequery/code_search.h"
#include "core/app_context.h"
#include "widgets/report_box_ui.h"
#include "widgets/window_layout_ui.h"

#include <QMainWindow>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace zy {

class BoundQueryGrid;
class GridColumnWidths;
class LinkLabel;
class WindowTray;
struct CatalogTree;

// Puts the catalogue nodes into the tree (the node key in Qt::UserRole).
void FillCatalogTree(QTreeWidget* tree, const CatalogTree& nodes);

class FrmMainn : public QMainWindow, private WindowSkeleton {
    Q_OBJECT
public:
    explicit FrmMainn(AppContext& app, QWidget* parent = nullptr);

    void load();
    // Text font (face, size, bold, italic, colour) for TxtView; size, bold and italic only
    // for the tree; the table font for the grid.
    void applyDisplaySettings();

    // Called by the audit window to switch here: its state is mirrored, its place and size
    // handed over when this window is normal; then this window shows and the other hides.
    void showFromAudit();
    // Back to the audit window (the link "返 回" and Esc), by the same hand-over.
    void switchToAudit();

    // Save, print and word processor for the text box; tests put their own in.
    ReportHooks reportHooks;
    // Opens the audit result window for records.codeToAudit; tests put their own in.
    std::function<void(const QString& code, const QString& appendedRates)> openAuditResultHook;

    QLabel* statusPanel(int index) const { return panels_[index]; }
    QPlainTextEdit* txtView() const { return txtView_; }
    QTreeWidget* tree() const { return list1_; }
    QTableView* grid() const { return dglist_; }
    BoundQueryGrid* gridSource() const { return jun_; }
    QLineEdit* txtInput() const { return txtInput_; }
    LinkLabel* link(const QString& name) const;  // Cmdhs, Cmdclass, menuUp, openClose
    QSystemTrayIcon* trayIcon() const;
    SearchTable searchTable() const { return table_; }

    // The grid's handlers, also reached from the controls' events. searchCodes makes the
    // table the current search table.
    void searchCodes(const QString& text, SearchTable table);
    void setGridColumns(int count, const QString& section);
    void openRowAudit(int row);
    void nodeClicked(QTreeWidgetItem* item);
    void toggleTree();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadCatalogTree();
    void relayout();
    void placeControls();
    void searchFromLink(SearchTable table);
    void showGrid();
    void showText();
    void plainLinks();
    void openAuditResult(const QString& code, const QString& appendedRates);

    AppContext& app_;
    QLabel* panels_[3] = {};
    QWidget* central_ = nullptr;
    QLabel* label1_ = nullptr;
    QLineEdit* txtInput_ = nullptr;
    LinkLabel* cmdhs_ = nullptr;
    LinkLabel* cmdclass_ = nullptr;
    LinkLabel* menuUp_ = nullptr;
    LinkLabel* openClose_ = nullptr;
    QTreeWidget* list1_ = nullptr;
    QPlainTextEdit* txtView_ = nullptr;
    QTableView* dglist_ = nullptr;
    BoundQueryGrid* jun_ = nullptr;
    WindowTray* tray_ = nullptr;
    SearchTable table_ = SearchTable::Zy;
    // Left edges in twips; only the tree toggle moves them.
    int txtViewLeft_ = 3165;
    int dglistLeft_ = 3120;
    GridColumnWidths* widths_ = nullptr;
};

}  // namespace zy
