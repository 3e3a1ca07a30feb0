#include "settings/options_dialog_ui.h"

#include "core/run_exclusion.h"
#include "core/startup.h"
#include "core/twips.h"
#include "settings/backup_restore.h"
#include "settings/display_settings.h"
#include "settings/folder_chooser_ui.h"
#include "widgets/link_label_ui.h"
#include "widgets/main_windows_ui.h"
#include "widgets/report_box_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace zy {

namespace {

// The layout as designed, in twips: three frames side by side, the links below them, the
// buttons at the bottom right.
constexpr int kFrameTop = 120;
constexpr int kFrameWidth = 2160;
constexpr int kFrameHeight = 2640;
constexpr int kFrameLeft[3] = {120, 2385, 4650};
constexpr int kLinkTop = 3000;
constexpr int kButtonTop = 3840;
constexpr int kButtonWidth = 1320;
constexpr int kButtonHeight = 450;

}  // namespace

FrmOption::FrmOption(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      app_(app)
{
    setObjectName(QStringLiteral("FrmOption"));
    const double dpi = app.desktop->logicalDpi();
    auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };
    setFixedSize(px(6930), px(4725));
    setMouseTracking(true);

    const char* frameNames[3] = {"Frame1", "Frame2", "Frame3"};
    const char* faceNames[3] = {"Hf", "Tf", "txTf"};
    const char* labelNames[3] = {"Label1", "Label2", "Label3"};
    const char* sizeNames[3] = {"Hsize", "tSize", "Txtsize"};
    const char* boldNames[3] = {"Hb", "tB", "txtB"};
    const char* italicNames[3] = {"Hi", "Ti", "txtI"};
    const char* colorNames[3] = {"hsColor", "tcoLor", "txtColor1"};
    for (int i = 0; i < 3; ++i) {
        GroupControls& g = groups_[i];
        g.frame = new QGroupBox(this);
        g.frame->setObjectName(QLatin1String(frameNames[i]));
        g.frame->setGeometry(px(kFrameLeft[i]), px(kFrameTop), px(kFrameWidth), px(kFrameHeight));
        g.frame->setMouseTracking(true);
        g.frame->installEventFilter(this);

        g.face = new QComboBox(g.frame);
        g.face->setObjectName(QLatin1String(faceNames[i]));
        g.face->setEditable(true);
        g.face->setInsertPolicy(QComboBox::NoInsert);
        // Enter is OK and keeps the face shown: no completion to the first face.
        g.face->setCompleter(nullptr);
        g.face->setGeometry(px(150), px(390), px(1860), px(375));
        g.sizeLabel = new QLabel(g.frame);
        g.sizeLabel->setObjectName(QLatin1String(labelNames[i]));
        g.sizeLabel->setGeometry(px(150), px(945), px(600), px(345));
        g.size = new QLineEdit(g.frame);
        g.size->setObjectName(QLatin1String(sizeNames[i]));
        g.size->setGeometry(px(780), px(930), px(780), px(375));
        g.bold = new QCheckBox(g.frame);
        g.bold->setObjectName(QLatin1String(boldNames[i]));
        g.bold->setGeometry(px(150), px(1470), px(900), px(345));
        g.italic = new QCheckBox(g.frame);
        g.italic->setObjectName(QLatin1String(italicNames[i]));
        g.italic->setGeometry(px(1110), px(1470), px(900), px(345));
        g.color = makeLink(QStringLiteral("顏色設置"), colorNames[i], g.frame);
        g.color->move(px(150), px(2040));
        g.sample = new QLabel(g.frame);
        g.sample->setObjectName(QLatin1String(colorNames[i]) + QStringLiteral("Sample"));
        g.sample->setFrameShape(QFrame::Box);
        g.sample->setAutoFillBackground(true);
        g.sample->setGeometry(px(1560), px(2040), px(300), px(300));

        connect(g.face, &QComboBox::editTextChanged, this, &FrmOption::edited);
        connect(g.size, &QLineEdit::textChanged, this, &FrmOption::edited);
        connect(g.bold, &QCheckBox::toggled, this, &FrmOption::edited);
        connect(g.italic, &QCheckBox::toggled, this, &FrmOption::edited);
        connect(g.color, &LinkLabel::clicked, this, [this, i] { chooseColor(i); });
    }

    LinkLabel* cmdBack = makeLink(QStringLiteral("備份資料庫"), "cmdBack", this);
    cmdBack->move(px(300), px(kLinkTop));
    LinkLabel* cmdStore = makeLink(QStringLiteral("恢復資料庫"), "cmdStore", this);
    cmdStore->move(px(2565), px(kLinkTop));
    // Opened from a window event between the rows of a batch run: no restore under it.
    if (app_.mainWindows && app_.mainWindows->batchRunning()) {
        cmdStore->setEnabled(false);
        cmdStore->setToolTip(kRestoreWhileBatch);
    }
    LinkLabel* cmdmr = makeLink(QStringLiteral("恢復默認設置"), "Cmdmr", this);
    cmdmr->move(px(4830), px(kLinkTop));
    connect(cmdBack, &LinkLabel::clicked, this, &FrmOption::backup);
    connect(cmdStore, &LinkLabel::clicked, this, &FrmOption::restore);
    connect(cmdmr, &LinkLabel::clicked, this, &FrmOption::restoreDefaults);

    auto button = [&](const char* name, int left) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(px(left), px(kButtonTop), px(kButtonWidth), px(kButtonHeight));
        b->setAutoDefault(false);
        return b;
    };
    auto* cmdOk = button("Cmdok", 2250);
    cmdOk->setDefault(true);
    auto* cmdCancel = button("CmdCancel", 3870);
    cmdApply_ = button("Cmdapply", 5490);
    connect(cmdOk, &QPushButton::clicked, this, &FrmOption::ok);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmOption::cancel);
    connect(cmdApply_, &QPushButton::clicked, this, &FrmOption::apply);

    chooseFolder = [this] { return FrmSave::Choose(*app_.desktop, this); };
}

LinkLabel* FrmOption::makeLink(const QString& text, const char* name, QWidget* parent)
{
    auto* link = new LinkLabel(text, parent);
    link->setObjectName(QLatin1String(name));
    link->adjustSize();
    // Reachable with Tab as well; Space or Enter follows the link.
    link->setFocusPolicy(Qt::TabFocus);
    link->installEventFilter(this);
    links_ << link;
    return link;
}

void FrmOption::showModal(AppContext& app, QWidget* parent)
{
    FrmOption dialog(app, parent);
    dialog.load();
    dialog.exec();
}

FontSetting& FrmOption::setting(int group)
{
    DisplaySettings& ds = app_.records.displaySettings;
    return group == Code ? ds.list : group == Table ? ds.table : ds.text;
}

void FrmOption::load()
{
    // 1. Read again, replacing what the run holds, even if the dialog is cancelled later.
    ReloadDisplaySettings(app_.programFolder, app_.records.displaySettings);
    filling_ = true;
    for (auto& g : groups_) {
        // 3. The offered faces; the list's text is the group's face again afterwards.
        g.face->clear();
        g.face->addItems(OfferedFaces());
    }
    fillControls();
    filling_ = false;

    // 4. Apply disabled, centred, captions.
    cmdApply_->setEnabled(false);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(width() / 2, height() / 2));
    setWindowTitle(QStringLiteral("參數設置"));
    const QString frameCaptions[3] = {QStringLiteral("編碼字體"), QStringLiteral("表格字體"),
                                      QStringLiteral("文本字體")};
    for (int i = 0; i < 3; ++i) {
        groups_[i].frame->setTitle(frameCaptions[i]);
        groups_[i].sizeLabel->setText(QStringLiteral("大小"));
        groups_[i].bold->setText(QStringLiteral("粗體"));
        groups_[i].italic->setText(QStringLiteral("斜體"));
    }
    findChild<QPushButton*>(QStringLiteral("Cmdapply"))->setText(QStringLiteral("應 用(&A)"));
    findChild<QPushButton*>(QStringLiteral("CmdCancel"))->setText(QStringLiteral("取 消(&E)"));
    findChild<QPushButton*>(QStringLiteral("Cmdok"))->setText(QStringLiteral("確 定(&R)"));
}

void FrmOption::fillControls()
{
    const bool was = filling_;
    filling_ = true;
    for (int i = 0; i < 3; ++i) {
        const FontSetting& s = setting(i);
        GroupControls& g = groups_[i];
        g.face->setEditText(s.face);
        g.size->setText(QString::number(s.size));
        g.bold->setChecked(s.bold != 0);
        g.italic->setChecked(s.italic != 0);
    }
    showColors();
    filling_ = was;
}

void FrmOption::showColors()
{
    for (int i = 0; i < 3; ++i) {
        QPalette pal = groups_[i].sample->palette();
        pal.setColor(QPalette::Window, ColorFromValue(setting(i).color));
        groups_[i].sample->setPalette(pal);
    }
}

void FrmOption::edited()
{
    if (!filling_) cmdApply_->setEnabled(true);
}

void FrmOption::applyDisplaySettings()
{
    // 1. The controls into DisplaySettings; a size that is no number keeps the old one.
    for (int i = 0; i < 3; ++i) {
        FontSetting& s = setting(i);
        const GroupControls& g = groups_[i];
        s.face = g.face->currentText();
        if (auto size = ParseFontSize(g.size->text())) s.size = *size;
        s.bold = g.bold->isChecked() ? 1 : 0;
        s.italic = g.italic->isChecked() ? 1 : 0;
    }
    // 2 to 5. The report boxes, the code list, the tree (size and style only) and the grid.
    if (app_.mainWindows) app_.mainWindows->applyDisplaySettings();
}

void FrmOption::writeDisplaySettings()
{
    if (auto error = WriteDisplaySettings(app_.programFolder, app_.records.displaySettings))
        app_.desktop->message(kAppTitle, *error, MessageIcon::Critical);
}

void FrmOption::apply()
{
    applyDisplaySettings();
    writeDisplaySettings();
    cmdApply_->setEnabled(false);
}

void FrmOption::ok()
{
    applyDisplaySettings();
    writeDisplaySettings();
    accept();
}

void FrmOption::cancel()
{
    reject();
}

void FrmOption::chooseColor(int group)
{
    // A cancelled colour dialog changes nothing.
    const auto color = app_.desktop->chooseColor(setting(group).color);
    if (!color) return;
    setting(group).color = *color;
    showColors();
    cmdApply_->setEnabled(true);
}

void FrmOption::restoreDefaults()
{
    // 1. The batch input workbook back to its empty template; skipped when there is none.
    RestoreInputWorkbook(app_.programFolder);
    // 2. The defaults.
    app_.records.displaySettings = DefaultDisplaySettings();
    // 3. The audit window, when it is neither minimised nor maximised: default size, centred.
    if (app_.mainWindows) app_.mainWindows->placeAuditWindowAtDefault();
    // 4, 5. Shown, applied and written: nothing is left to apply.
    fillControls();
    applyDisplaySettings();
    writeDisplaySettings();
    cmdApply_->setEnabled(false);
    // 6.
    app_.desktop->message(kAppTitle, QStringLiteral("參數已恢復預設值"), MessageIcon::Information);
}

void FrmOption::backup()
{
    const QString folder = chooseFolder ? chooseFolder() : QString();
    if (folder.isEmpty()) return;
    BackupDatabase(app_.programFolder, folder, *app_.desktop);
}

void FrmOption::restore()
{
    if (app_.mainWindows && app_.mainWindows->batchRunning()) {
        app_.desktop->message(kAppTitle, kRestoreWhileBatch, MessageIcon::Information);
        return;
    }
    const QString folder = chooseFolder ? chooseFolder() : QString();
    if (folder.isEmpty()) return;
    // No batch may start from a window event while the files are being replaced.
    struct RestoreMark {
        MainWindows* windows;
        explicit RestoreMark(MainWindows* w) : windows(w)
        {
            if (windows) windows->setRestoreRunning(true);
        }
        ~RestoreMark()
        {
            if (windows) windows->setRestoreRunning(false);
        }
    } mark(app_.mainWindows);
    RestoreRun run;
    run.programFolder = app_.programFolder;
    run.db = &app_.db;
    run.desktop = app_.desktop;
    run.saveState = [this]() -> std::optional<QString> {
        // The audit window's own place, as at exit, so that it is part of the safety copy.
        if (app_.mainWindows) return app_.mainWindows->saveAuditWindowState();
        const WindowGeometry& g = app_.records.windowGeometry;
        return SaveState(app_.programFolder, g, app_.records.auditChoices, false, g.width, g.height);
    };
    run.endProgram = app_.endProgram;
    RestoreDatabase(run, folder);
}

void FrmOption::plainLinks()
{
    for (LinkLabel* l : links_) l->setHot(false);
}

void FrmOption::mouseMoveEvent(QMouseEvent* event)
{
    plainLinks();
    QDialog::mouseMoveEvent(event);
}

bool FrmOption::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        for (const auto& g : groups_)
            if (watched == g.frame) plainLinks();
    } else if (auto* link = qobject_cast<LinkLabel*>(watched)) {
        if (event->type() == QEvent::FocusIn) {
            link->setHot(true);
        } else if (event->type() == QEvent::FocusOut) {
            link->setHot(false);
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                emit link->clicked();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zy
