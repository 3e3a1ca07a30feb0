#include "settings/folder_chooser_ui.h"

#include "core/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeWidget>

namespace zy {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

QString Clean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool NameLess(const QString& a, const QString& b)
{
    const int c = QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded());
    return c != 0 ? c < 0 : a < b;
}

QTreeWidgetItem* NewFolderItem(const QString& name, const QString& path)
{
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, kPathRole, path);
    item->setToolTip(0, QDir::toNativeSeparators(path));
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Inserts a folder item among its siblings in name order.
void InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* child)
{
    int i = 0;
    while (i < parent->childCount() && NameLess(parent->child(i)->text(0), child->text(0))) ++i;
    parent->insertChild(i, child);
}

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, const QString& name)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == name) return parent->child(i);
    return nullptr;
}

// Mounted volumes a user would pick on a Linux desktop: removable and extra drives.
bool IsUserVolume(const QStorageInfo& v)
{
    if (!v.isValid() || !v.isReady() || v.isRoot()) return false;
#ifdef Q_OS_WIN
    return true;
#else
    const QString root = v.rootPath();
    return root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")) ||
           root.startsWith(QLatin1String("/mnt/")) || root == QLatin1String("/mnt");
#endif
}

}  // namespace

FrmSave::FrmSave(Desktop& desktop, QWidget* parent, const QString& startFolder)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      desktop_(desktop)
{
    setObjectName(QStringLiteral("FrmSave"));
    setWindowTitle(QStringLiteral("備份路徑"));
    const double dpi = desktop.logicalDpi();
    auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };
    setFixedSize(px(6210), px(3750));

    drive1_ = new QComboBox(this);
    drive1_->setObjectName(QStringLiteral("Drive1"));
    drive1_->setGeometry(px(120), px(120), px(2880), px(360));
    dir1_ = new QTreeWidget(this);
    dir1_->setObjectName(QStringLiteral("Dir1"));
    dir1_->setGeometry(px(120), px(570), px(2880), px(3060));
    dir1_->setHeaderHidden(true);
    dir1_->setColumnCount(1);
    // Long paths scroll sideways instead of being cut off.
    dir1_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    dir1_->header()->setStretchLastSection(false);
    file1_ = new QListWidget(this);
    file1_->setObjectName(QStringLiteral("File1"));
    file1_->setGeometry(px(3120), px(120), px(1740), px(3510));
    file1_->setSelectionMode(QAbstractItemView::NoSelection);
    file1_->setFocusPolicy(Qt::NoFocus);

    auto* okButton = new QPushButton(QStringLiteral("確定(&R)"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    okButton->setGeometry(px(4980), px(120), px(1110), px(405));
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("取消(&E)"), this);
    cancelButton->setObjectName(QStringLiteral("CancelButton"));
    cancelButton->setGeometry(px(4980), px(645), px(1110), px(405));
    cancelButton->setAutoDefault(false);
    auto* cmdMake = new QPushButton(QStringLiteral("新建(&N)"), this);
    cmdMake->setObjectName(QStringLiteral("CmDMake"));
    cmdMake->setGeometry(px(4980), px(3225), px(1110), px(405));
    cmdMake->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &FrmSave::ok);
    connect(cancelButton, &QPushButton::clicked, this, &FrmSave::cancel);
    connect(cmdMake, &QPushButton::clicked, this, &FrmSave::makeFolder);

    for (const QFileInfo& drive : QDir::drives()) {
        const QString root = Clean(drive.absoluteFilePath());
        dir1_->addTopLevelItem(NewFolderItem(QDir::toNativeSeparators(root), root));
    }
    connect(dir1_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { fill(item); });
    connect(dir1_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !showing_) moveTo(item->data(0, kPathRole).toString());
    });
    fillPlaces();
    connect(drive1_, &QComboBox::activated, this, [this](int index) {
        if (!showFolder(drive1_->itemData(index).toString()))
            showFolder(folder_);  // a place that is not there: stay
        else
            backupFolder_ = WithSeparator(folder_);
    });

    // Loading: the tree at the program's current folder; that is no move of the user's yet.
    showFolder(startFolder.isEmpty() ? QDir::currentPath() : startFolder);
    dir1_->setFocus();
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(width() / 2, height() / 2));
}

QString FrmSave::Choose(Desktop& desktop, QWidget* parent)
{
    FrmSave dialog(desktop, parent);
    dialog.exec();
    return dialog.backupFolder();
}

QString FrmSave::WithSeparator(const QString& path)
{
    QString native = QDir::toNativeSeparators(path);
    if (!native.endsWith(QDir::separator())) native += QDir::separator();
    return native;
}

void FrmSave::fillPlaces()
{
    auto add = [this](const QString& text, const QString& path) {
        drive1_->addItem(text, Clean(path));
        drive1_->setItemData(drive1_->count() - 1, QDir::toNativeSeparators(path), Qt::ToolTipRole);
    };
    add(QStringLiteral("家目錄 (%1)").arg(QDir::toNativeSeparators(QDir::homePath())), QDir::homePath());
    for (const QFileInfo& drive : QDir::drives())
        add(QStringLiteral("根目錄 %1").arg(QDir::toNativeSeparators(drive.absoluteFilePath())),
            drive.absoluteFilePath());
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (IsUserVolume(v)) {
            const QString name = v.displayName();
            add(name == v.rootPath()
                    ? QDir::toNativeSeparators(name)
                    : QStringLiteral("%1 (%2)").arg(name, QDir::toNativeSeparators(v.rootPath())),
                v.rootPath());
        }
}

void FrmSave::fill(QTreeWidgetItem* item, bool again)
{
    if (item->data(0, kFilledRole).toBool() && !again) return;
    item->setData(0, kFilledRole, true);
    const QString path = item->data(0, kPathRole).toString();
    const QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                   QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& name : names)
        if (!ChildNamed(item, name)) InsertSorted(item, NewFolderItem(name, QDir(path).filePath(name)));
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* FrmSave::itemFor(const QString& path)
{
    QTreeWidgetItem* item = nullptr;
    QString rest;
    for (int i = 0; i < dir1_->topLevelItemCount(); ++i) {
        QString root = dir1_->topLevelItem(i)->data(0, kPathRole).toString();
        if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
        if (path.startsWith(root, Qt::CaseInsensitive) || path + QLatin1Char('/') == root) {
            item = dir1_->topLevelItem(i);
            rest = path.mid(root.size());
            break;
        }
    }
    if (!item) return nullptr;
    for (const QString& name : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        fill(item);
        QTreeWidgetItem* child = ChildNamed(item, name);
        if (!child) {
            // A hidden folder on the way: shown because the user is in it.
            const QString childPath = QDir(item->data(0, kPathRole).toString()).filePath(name);
            if (!QFileInfo(childPath).isDir()) return nullptr;
            child = NewFolderItem(name, childPath);
            InsertSorted(item, child);
        }
        item = child;
    }
    return item;
}

bool FrmSave::showFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isDir()) return false;
    const QString clean = Clean(path);
    QTreeWidgetItem* item = itemFor(clean);
    if (!item) return false;
    showing_ = true;
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    item->setExpanded(true);
    dir1_->setCurrentItem(item);
    dir1_->scrollToItem(item, QAbstractItemView::PositionAtCenter);  // its sub-folders in view
    showing_ = false;
    // Sideways the view follows the longest name; bring the chosen name's start back into
    // view once the view has laid itself out.
    QTimer::singleShot(0, this, [this] {
        if (QTreeWidgetItem* current = dir1_->currentItem()) {
            QScrollBar* bar = dir1_->horizontalScrollBar();
            bar->setValue(bar->value() + dir1_->visualItemRect(current).x() - dir1_->indentation());
        }
    });
    folder_ = clean;
    listFiles();

    // The place list shows the place the folder lies in.
    int best = -1, bestLength = -1;
    for (int i = 0; i < drive1_->count(); ++i) {
        QString place = drive1_->itemData(i).toString();
        if (!place.endsWith(QLatin1Char('/'))) place += QLatin1Char('/');
        if ((clean + QLatin1Char('/')).startsWith(place) && place.size() > bestLength) {
            best = i;
            bestLength = static_cast<int>(place.size());
        }
    }
    drive1_->setCurrentIndex(best);
    return true;
}

void FrmSave::listFiles()
{
    file1_->clear();
    file1_->addItems(QDir(folder_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware));
}

void FrmSave::moveTo(const QString& path)
{
    if (showFolder(path)) backupFolder_ = WithSeparator(folder_);
}

void FrmSave::makeFolder()
{
    const auto answer =
        desktop_.inputText(QStringLiteral("新建文件夾"), QStringLiteral("請輸入新文件夾的名稱"), QString());
    if (!answer) return;
    QString name = *answer;
    // Separators would make a path of it instead of a name.
    name.remove(QLatin1Char('\\'));
    name.remove(QLatin1Char('/'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return;
    if (!QDir(folder_).mkdir(name)) return;  // exists already, or no permission: the tree stays where it was
    if (QTreeWidgetItem* item = itemFor(folder_)) fill(item, true);
    moveTo(QDir(folder_).filePath(name));
}

void FrmSave::ok()
{
    backupFolder_ = WithSeparator(folder_);
    accept();
}

void FrmSave::cancel()
{
    backupFolder_.clear();
    QDialog::reject();
}

void FrmSave::reject()
{
    // Esc cancels; the close box keeps the folder the user last moved to.
    if (!closeBox_) backupFolder_.clear();
    QDialog::reject();
}

void FrmSave::closeEvent(QCloseEvent* event)
{
    closeBox_ = true;
    QDialog::closeEvent(event);
    closeBox_ = false;
}

}  // namespace zy
