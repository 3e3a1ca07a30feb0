#pragma once
// FrmDailog: the options of a batch audit run (input workbook, trade mode, direction, area,
// taxes, opening the result), left in BatchOptions. An empty input file there means cancelled.

#include "core/app_context.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zy {

class FrmDailog : public QDialog {
    Q_OBJECT
public:
    explicit FrmDailog(AppContext& app, QWidget* parent = nullptr);

    QRadioButton* optioncK = nullptr;   // view the result: 是
    QRadioButton* option4 = nullptr;    // 否
    QRadioButton* optionJs = nullptr;   // simulate taxes: 是
    QRadioButton* option2 = nullptr;    // 否
    QRadioButton* importing = nullptr;  // Import
    QRadioButton* exporting = nullptr;  // Export
    QRadioButton* tarea = nullptr;      // special economic zone
    QRadioButton* option1 = nullptr;    // other areas
    QLineEdit* txtFile = nullptr;
    QComboBox* txtTrade = nullptr;
    QPushButton* cmdSeach = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmDok = nullptr;

    // CmDok (Enter): copies the controls into options(); closes unless the trade mode is empty.
    void confirm();
    // CmdCancel (Esc): empties the input file, so the run is cancelled, and closes.
    void cancel();
    // CmdSeach: the file dialog; a chosen file replaces the text of TxtFile.
    void browse();

    // The choices confirmed; an empty input file when the dialog was cancelled.
    const BatchOptions& options() const { return options_; }

private:
    bool previewKey(QKeyEvent* event);

    AppContext& app_;
    BatchOptions options_;
};

// Shows FrmDailog modally over `parent`; the choices, or an empty input file when cancelled.
BatchOptions ShowBatchOptions(AppContext& app, QWidget* parent);

}  // namespace zy
