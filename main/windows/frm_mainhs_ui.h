#pragma once
// frmMainhs: the main audit window.

#include "core/app_context.h"

#include <QMainWindow>

class QComboBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QLineEdit;
class QRadioButton;
class QStringListModel;

namespace zy {

class FrmMainhs : public QMainWindow {
    Q_OBJECT
public:
    explicit FrmMainhs(AppContext& app, QWidget* parent = nullptr);

    // The window's load handler: geometry, lists from the database, remembered choices.
    void load();
    // Fonts and colours of DisplaySettings for the report box and the code list.
    void applyDisplaySettings();

    QLabel* statusPanel(int index) const { return panels_[index]; }
    QPlainTextEdit* txtView() const { return txtView_; }
    QListView* list1() const { return list1_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppContext& app_;
    QLabel* panels_[3] = {};
    QLineEdit* txtInput_ = nullptr;
    QListView* list1_ = nullptr;
    QStringListModel* codes_ = nullptr;
    QPlainTextEdit* txtView_ = nullptr;
    QComboBox* txtTrade_ = nullptr;
    QComboBox* txtOrigal_ = nullptr;
    QRadioButton* import_ = nullptr;
    QRadioButton* export_ = nullptr;
    QRadioButton* newstatus_ = nullptr;
    QRadioButton* oldstatus_ = nullptr;
    QRadioButton* tqarea_ = nullptr;
    QRadioButton* otherarea_ = nullptr;
    bool unloading_ = false;
};

// Twips of the window's current size, for the geometry record.
int WidgetTwipsWidth(const QWidget* w, double dpi);
int WidgetTwipsHeight(const QWidget* w, double dpi);

}  // namespace zy
