#pragma once
// FrmOption ("參數設置"): the three fonts with their colours, the defaults, and the backup and
// restore of the database.

#include "core/app_context.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zy {

class LinkLabel;

class FrmOption : public QDialog {
    Q_OBJECT
public:
    explicit FrmOption(AppContext& app, QWidget* parent = nullptr);

    // Creates, loads and shows the dialog modally; it is gone when this returns.
    static void showModal(AppContext& app, QWidget* parent);

    // The load handler: DisplaySettings read again, the controls filled, Apply disabled.
    void load();

    // Takes the controls' values into DisplaySettings and applies them to the main windows.
    void applyDisplaySettings();
    // Writes DisplaySettings to the settings file; shows the error that stops it.
    void writeDisplaySettings();

    void apply();
    void ok();
    void cancel();
    void restoreDefaults();
    void chooseColor(int group);
    void backup();
    void restore();

    // The folder chooser of the backup and the restore; tests put their own in.
    std::function<QString()> chooseFolder;

    // The groups left to right: code list, table, text.
    enum Group { Code = 0, Table = 1, Text = 2 };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct GroupControls {
        QGroupBox* frame = nullptr;
        QComboBox* face = nullptr;
        QLabel* sizeLabel = nullptr;
        QLineEdit* size = nullptr;
        QCheckBox* bold = nullptr;
        QCheckBox* italic = nullptr;
        LinkLabel* color = nullptr;
        QLabel* sample = nullptr;  // the group's colour
    };
    FontSetting& setting(int group);
    void fillControls();
    void showColors();
    void edited();
    void plainLinks();
    LinkLabel* makeLink(const QString& text, const char* name, QWidget* parent);

    AppContext& app_;
    GroupControls groups_[3];
    QList<LinkLabel*> links_;
    QPushButton* cmdApply_ = nullptr;
    bool filling_ = false;  // controls set by the program, not edited by the user
};

}  // namespace zy
