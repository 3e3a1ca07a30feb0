#pragma once
// FrmPrint, the print dialog, and the report output gestures of every report window.

#include "core/app_context.h"
#include "widgets/report_box_ui.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPrinter;
class QScrollBar;

namespace zy {

// The entry beside the installed printers that prints to a PDF file.
inline const QString kPdfPrinter = QStringLiteral("PDF");

class FrmPrint : public QDialog {
    Q_OBJECT
public:
    FrmPrint(AppContext& app, QWidget* parent = nullptr);

    QComboBox* printers() const { return cmbPrint_; }
    QLineEdit* copies() const { return txtCopys_; }
    QScrollBar* scroll() const { return vScroll1_; }
    QCheckBox* word() const { return opWord_; }
    QCheckBox* textFile() const { return opTxt_; }
    void ok();
    void cancel();

protected:
    // Neither button answers Enter or Esc by itself: Esc must not close the dialog unanswered.
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppContext& app_;
    QComboBox* cmbPrint_ = nullptr;
    QLineEdit* txtCopys_ = nullptr;
    QScrollBar* vScroll1_ = nullptr;
    QCheckBox* opWord_ = nullptr;
    QCheckBox* opTxt_ = nullptr;
};

// Shows FrmPrint and prints, hands to the word processor or writes the titled text file.
void PrintReport(AppContext& app, const QString& reportText, QWidget* parent = nullptr);

// Prints the report page by page: the title at (4300, 600) twips in 18 point, the rule at
// 1400, the text from 1600 in 11 point, every line indented by 8 blanks. False when the printer
// or the PDF file could not take it.
bool PrintReportPages(QPrinter& printer, const QString& reportText);

// The gestures of a report box: double-click saves, Ctrl+P prints, Ctrl+W goes to the
// word processor, each only with a text that is not blank.
void SaveReportGesture(AppContext& app, const QString& text);
void PrintReportGesture(AppContext& app, const QString& text, QWidget* parent);
void WordReportGesture(AppContext& app, const QString& text);

// The output module's routines, with `parent` owning the print dialog.
ReportHooks OutputRoutines(AppContext& app, QWidget* parent);

}  // namespace zy
