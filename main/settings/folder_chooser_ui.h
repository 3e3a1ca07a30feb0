#pragma once
// FrmSave: the small folder chooser of the backup and the restore. The folder tree starts at
// the program's current folder; beside it the files of the chosen folder, for orientation;
// above it the places of this desktop (home, the root, mounted volumes).

#include "core/desktop.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zy {

class FrmSave : public QDialog {
    Q_OBJECT
public:
    FrmSave(Desktop& desktop, QWidget* parent = nullptr, const QString& startFolder = QString());

    // Shows the dialog modally and gives its answer.
    static QString Choose(Desktop& desktop, QWidget* parent);

    // The answer: the chosen folder ending in the platform's separator, or empty (cancelled,
    // or closed by the close box before the user moved anywhere).
    QString backupFolder() const { return backupFolder_; }

    // The folder the tree shows as chosen.
    QString folder() const { return folder_; }
    // The user moves the tree to a folder (as a click, a place or a new folder does).
    void moveTo(const QString& path);

    QComboBox* drive1() const { return drive1_; }
    QTreeWidget* dir1() const { return dir1_; }
    QListWidget* file1() const { return file1_; }

    void makeFolder();
    void ok();
    void cancel();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Shows `path` in the tree (expanded down to it, chosen) and its files; false when it is
    // no folder.
    bool showFolder(const QString& path);
    void fillPlaces();
    void fill(QTreeWidgetItem* item, bool again = false);
    QTreeWidgetItem* itemFor(const QString& path);
    void listFiles();
    static QString WithSeparator(const QString& path);

    Desktop& desktop_;
    QComboBox* drive1_ = nullptr;
    QTreeWidget* dir1_ = nullptr;
    QListWidget* file1_ = nullptr;
    QString folder_;
    QString backupFolder_;
    bool showing_ = false;   // the tree is moved by the program, not by the user
    bool closeBox_ = false;  // closed by the title bar's close box
};

}  // namespace zy
