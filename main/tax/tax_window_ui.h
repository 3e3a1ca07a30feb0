#pragma once
// FrmTax: the tax calculator. The user enters a code, the origin, the direction and the
// shipment figures; the dialog shows the code's name and rates as soon as the code is left,
// and on request the tax report of CalculateTax.

#include "core/app_context.h"
#include "widgets/report_box_ui.h"
#include "widgets/window_layout_ui.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zy {

class FrmTax : public QDialog, private WindowSkeleton {
    Q_OBJECT
public:
    explicit FrmTax(AppContext& app, QWidget* parent = nullptr);

    // Creates, loads and shows the dialog modally; it is gone when this returns.
    // `code` and `origin`: the audit window's, to start from (empty: the defaults).
    static void showFor(AppContext& app, QWidget* parent, const QString& code = QString(),
                        const QString& origin = QString());

    // The load handler: lists, place, report font, captions and initial texts.
    void load();
    // The calculate button (also Enter): the input checks, then CalculateTax.
    void calculate();
    // The clear button.
    void clear();
    // The code box lost the focus (or Enter came in it): the code's name and rates into the
    // labels. False when the code is unknown or the lookup failed.
    bool lookupCode();

    QPlainTextEdit* txtResult() const { return txtResult_; }

    // Save, print and word processor.
    ReportHooks reportHooks;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* addLabel(const char* name);
    QLineEdit* addBox(const char* name);
    QComboBox* addList(const char* name);
    QLabel* addFramedLabel(const char* frameName, const char* labelName, bool wrap = false);
    void placeControls();
    void recalculate();
    // The legal units after the quantity boxes (empty texts: none).
    void showUnits(const QString& unit1, const QString& unit2);
    // Shows a message of the input checks and puts the focus on the control named.
    void refuse(const QString& text, QWidget* focus);
    // The code box has text not looked up yet.
    bool lookupPending_ = false;
    // A recalculation caused by typing or choosing: it shows a result only when the fields are
    // complete, and never a message box that would take the keys still being typed.
    bool quiet_ = false;

    AppContext& app_;
    QLabel* label1_ = nullptr;
    QLineEdit* txtHs_ = nullptr;
    QLabel* label4_ = nullptr;
    QComboBox* txtCountry_ = nullptr;
    QLabel* label5_ = nullptr;
    QComboBox* cmbtrade_ = nullptr;
    QRadioButton* o1_ = nullptr;
    QRadioButton* o2_ = nullptr;
    QLabel* label6_ = nullptr;
    QLineEdit* txtFreight_ = nullptr;
    QLabel* label7_ = nullptr;
    QLineEdit* txtinsure_ = nullptr;
    QLabel* label2_ = nullptr;
    QLineEdit* txtnumber_ = nullptr;
    QLabel* label20_ = nullptr;
    QLineEdit* txtnumber2_ = nullptr;  // quantity in the second legal unit; empty when not given
    // After the two quantity boxes: the legal units of the line looked up; empty without one.
    QLabel* labelUnit1_ = nullptr;
    QLabel* labelUnit2_ = nullptr;
    QLabel* label8_ = nullptr;
    QComboBox* cmbBz_ = nullptr;
    QLabel* label9_ = nullptr;
    QLineEdit* txtExchange_ = nullptr;
    QLabel* label3_ = nullptr;
    QLineEdit* txtPrice_ = nullptr;
    // Beside the calculator's own fields: the declaration date (kept for the run), the producer
    // or exporter and whether a quota safeguard's quota is used up, for the trade remedies.
    QLabel* labelDate_ = nullptr;
    QDateEdit* txtDate_ = nullptr;
    QLabel* labelCompany_ = nullptr;
    QLineEdit* txtCompany_ = nullptr;
    QCheckBox* chkOverQuota_ = nullptr;
    QLabel* label10_ = nullptr;
    QLabel* txtn1_ = nullptr;
    QLabel* label19_ = nullptr;
    QLabel* label11_ = nullptr;
    QLabel* txtra1_ = nullptr;
    QLabel* label12_ = nullptr;
    QLabel* txtptrate_ = nullptr;
    QLabel* label17_ = nullptr;
    QLabel* txtckrate_ = nullptr;
    QLabel* label13_ = nullptr;
    QLabel* txtaddra1_ = nullptr;
    QLabel* label15_ = nullptr;
    QLabel* txtxfra1_ = nullptr;
    QPlainTextEdit* txtResult_ = nullptr;
    QPushButton* command1_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command2_ = nullptr;
};

}  // namespace zy
