#pragma once
// frmSheet, "商品資料": the commodity sheet of a code (declaration elements, every agreement
// rate, units, remarks), with the declaration elements for the clipboard and the report
// output of the other report windows. Opened from the audit windows and the code query grid.

#include "core/app_context.h"
#include "sheet/commodity_sheet.h"
#include "widgets/report_box_ui.h"

#include <QDialog>
#include <functional>

class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace zy {

class FrmSheet : public QDialog {
    Q_OBJECT
public:
    explicit FrmSheet(AppContext& app, QWidget* parent = nullptr);

    // Creates the dialog, shows the sheet of `code` (none when empty) and runs it modally;
    // it is gone when this returns. The one call every window makes.
    static void open(AppContext& app, const QString& code, QWidget* parent);

    // Captions, fonts, place. Then showSheet fills it.
    void load();
    // Puts the code into the code box and shows its sheet; false (box emptied) when the
    // engine found nothing, after its message.
    bool showSheet(const QString& code);
    // Copies the declaration elements of the chosen line in the declaration's form.
    void copyElements();

    QLineEdit* txtCode() const { return txtCode_; }
    QComboBox* cmbLine() const { return cmbLine_; }
    QPlainTextEdit* txtSheet() const { return txtSheet_; }
    QPushButton* cmdCopy() const { return cmdCopy_; }
    QLabel* hint() const { return hint_; }
    const std::optional<CommoditySheet>& sheet() const { return sheet_; }

    // Save, print and word processor; tests put their own in.
    ReportHooks reportHooks;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void lineChosen(int index);
    const SheetLine* chosenLine() const;

    AppContext& app_;
    std::optional<CommoditySheet> sheet_;
    QLineEdit* txtCode_ = nullptr;
    QPushButton* cmdShow_ = nullptr;
    QComboBox* cmbLine_ = nullptr;
    QPlainTextEdit* txtSheet_ = nullptr;
    QPushButton* cmdCopy_ = nullptr;
    QPushButton* cmdPrint_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdClose_ = nullptr;
    QLabel* hint_ = nullptr;
};

// The code a window hands to the sheet: the code box's text, or the list's current item
// when the box is empty.
QString SheetCodeFrom(const QString& codeBoxText, const QAbstractItemView* list);

// The code written at a place of a report ("84713010.00", "8471301000"): 8 or 10 characters
// once its full stops are gone, or empty.
QString CodeAt(const QString& text, int position);

// A report box's context menu gains "商品資料" for the code under the mouse, or for
// fallbackCode() when there is none there.
void AddSheetContextMenu(QPlainTextEdit* box, AppContext& app, std::function<QString()> fallbackCode);
// A result grid's context menu "商品資料" for the code of the row under the mouse.
void AddSheetContextMenu(QTableView* grid, AppContext& app, std::function<QString(int row)> codeOfRow);

}  // namespace zy
