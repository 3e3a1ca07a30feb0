#include "program/audit_window_ui.h"
#include "output/print_dialog_ui.h"

#include "batch/batch_commands_ui.h"
#include "core/audit_lists.h"
#include "core/date_text.h"
#include "core/safe_file.h"
#include "core/startup.h"
#include "core/twips.h"
#include "rebate/rebate_window_ui.h"
#include "settings/options_dialog_ui.h"
#include "sheet/sheet_dialog_ui.h"
#include "tax/tax_window_ui.h"
#include "tips/about_dialog_ui.h"
#include "tips/tip_dialog_ui.h"
#include "widgets/main_windows_ui.h"
#include "widgets/picture_button_ui.h"
#include "widgets/window_layout_ui.h"
#include "widgets/window_tray_ui.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStringListModel>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

#include <functional>

namespace zy {

namespace {

const QString kWindowCaption = QStringLiteral("稅則通查助理工具2004年新版");
const QString kReportTip = QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印");

// The layout as designed, in twips from the top left of the client area. The report box
// and the code list grow with the window (see relayout); the rest stays where it is.
constexpr int kListLeft = 720;
constexpr int kListTop = 1560;
constexpr int kListWidth = 2445;
constexpr int kReportLeft = 3225;
constexpr int kReportMargin = 3300;  // window width minus report width
constexpr int kListMargin = 2190;    // window height minus list height
constexpr int kMenuFromRight = 1150;

struct Place {
    int x, y, w, h;
};
// Two rows above the list and the report: the code box with the direction and new/used
// frames, then the area frame with the trade-mode and origin lists; labels to the left.
constexpr Place kLabelInput{60, 90, 540, 540};
constexpr Place kTxtInput{660, 90, 2505, 540};
constexpr Place kLabelDirection{3225, 90, 735, 540};
constexpr Place kFrame2{3990, 90, 1800, 540};
constexpr Place kLabelCondition{6000, 90, 1065, 540};
constexpr Place kFrame1{7095, 90, 1440, 540};
constexpr Place kLabelArea{30, 735, 735, 540};
constexpr Place kFrame3{780, 735, 2385, 540};
constexpr Place kLabelTrade{3225, 810, 735, 390};
constexpr Place kTxtTrade{3990, 810, 1950, 390};
constexpr Place kLabel2{6000, 810, 1065, 390};
constexpr Place kTxtOrigal{7095, 810, 1650, 390};
constexpr int kMenuTop = 210;
constexpr int kMenuWidth = 900;
constexpr int kMenuHeight = 300;
constexpr int kButtonLeft = 60;
constexpr int kButtonSide = 540;
constexpr int kButtonStep = 660;

const QString kButtonNames[4] = {QStringLiteral("成批審核"), QStringLiteral("商品編碼查詢"),
                                 QStringLiteral("模擬計稅"), QStringLiteral("出口退稅稅率查詢")};

}  // namespace

FrmMainhs::FrmMainhs(AppContext& app, QWidget* parent)
    : QMainWindow(parent), WindowSkeleton(app), app_(app), central_(new QWidget(this)), choices_(central_)
{
    reportHooks = OutputRoutines(app_, this);
    setObjectName(QStringLiteral("frmMainhs"));
    setWindowTitle(kWindowCaption);
    setWindowIcon(ProgramIcon());
    central_->setObjectName(QStringLiteral("background"));
    central_->setMouseTracking(true);
    setCentralWidget(central_);

    txtInput_ = new QLineEdit(central_);
    txtInput_->setObjectName(QStringLiteral("TxtInput"));
    txtInput_->setToolTip(QStringLiteral("輸入商品編碼"));
    txtInput_->setFont(CodeBoxFont(14.25));

    list1_ = new QListView(central_);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setUniformItemSizes(true);
    list1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    codes_ = new QStringListModel(this);
    list1_->setModel(codes_);

    txtView_ = new QPlainTextEdit(central_);
    txtView_->setObjectName(QStringLiteral("TxtView"));
    txtView_->setReadOnly(true);
    txtView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtView_->viewport()->setMouseTracking(true);

    const QString labelTexts[5] = {QStringLiteral("輸入"), QStringLiteral("國內地區"),
                                   QStringLiteral("貿易方式"), QStringLiteral("新舊狀態"),
                                   QStringLiteral("方向")};
    for (int i = 0; i < 5; ++i) {
        labels_[i] = new QLabel(labelTexts[i], central_);
        labels_[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        labels_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    label2_ = new QLabel(QStringLiteral("原產國(地區)"), central_);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    menuUp_ = new QLabel(QStringLiteral("MENU"), central_);
    menuUp_->setObjectName(QStringLiteral("menuUp"));
    menuUp_->setAlignment(Qt::AlignCenter);
    menuUp_->setCursor(Qt::PointingHandCursor);
    menuUp_->setMouseTracking(true);

    buildPictureButtons(central_);
    buildMenu();

    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("HsStatus%1").arg(i + 1));
        panels_[i]->setMinimumWidth(i == 1 ? 0 : px(2000));
        statusBar()->addWidget(panels_[i], i == 1 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("HsStatus"));
    statusBar()->setSizeGripEnabled(true);

    // Events of the controls.
    connect(txtInput_, &QLineEdit::textChanged, this, &FrmMainhs::codeChanged);
    connect(list1_, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { setCodeAndAudit(index.data().toString()); });
    choices_.onOptionClicks(app_.records.auditChoices, [this] {
        if (!txtInput_->text().isEmpty()) audit();
    });
    connect(choices_.txtTrade, &ChoiceBox::chosen, this, &FrmMainhs::tradeChosen);
    connect(choices_.txtOrigal, &ChoiceBox::chosen, this, &FrmMainhs::originChosen);

    txtInput_->installEventFilter(this);
    list1_->installEventFilter(this);
    menuUp_->installEventFilter(this);
    central_->installEventFilter(this);
    txtView_->viewport()->installEventFilter(this);
    // Installed last, so it sees every key before the controls' own handlers.
    new KeyPreview(this, [this](QKeyEvent* e) { return previewKey(e); });

    tray_ = new WindowTray(this, kWindowCaption);
    placeControls();
    // Tab follows the reading order, from the code box on.
    choices_.chainTabOrder(txtInput_, list1_);
    setTabOrder(list1_, txtView_);
}

FrmMainhs::~FrmMainhs() = default;

QSystemTrayIcon* FrmMainhs::trayIcon() const
{
    return tray_->icon();
}

void FrmMainhs::buildPictureButtons(QWidget* central)
{
    const char* names[4] = {"CmdCp", "CmdCbm", "CmdMnjs", "CmdCkts"};
    const PictureKind kinds[4] = {PictureKind::Batch, PictureKind::CodeQuery, PictureKind::TaxCalculator,
                                  PictureKind::ExportRebate};
    for (int i = 0; i < 4; ++i) {
        frames_[i] = std::make_unique<HoverFrame>(central, 4 * i + 1);
        buttons_[i] = new PictureButton(kinds[i], central);
        buttons_[i]->setObjectName(QLatin1String(names[i]));
        buttons_[i]->setToolTip(kButtonNames[i]);
        connect(buttons_[i], &PictureButton::hovered, this, [this, i](bool pressed) {
            for (int j = 0; j < 4; ++j)
                if (j != i) frames_[j]->clear();
            if (pressed)
                frames_[i]->showSunken();
            else
                frames_[i]->showRaised();
            panels_[1]->setText(kButtonNames[i]);
        });
    }
    connect(buttons_[0], &PictureButton::clicked, this, [this] { batchCommands().run(); });
    connect(buttons_[1], &PictureButton::clicked, this, &FrmMainhs::switchToCodeQuery);
    connect(buttons_[2], &PictureButton::clicked, this, [this] { openCalculator(); });
    connect(buttons_[3], &PictureButton::clicked, this, &FrmMainhs::exportRebateQuery);
}

void FrmMainhs::buildMenu()
{
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("Menu"));
    // Entries whose windows come in later steps are there, disabled.
    auto add = [this](const char* name, const QString& caption, std::function<void()> slot = nullptr,
                      bool enabled = true) {
        QAction* a = menu_->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setEnabled(enabled && slot);
        if (slot) connect(a, &QAction::triggered, this, slot);
        return a;
    };
    batchEntry_ = add("cpsh", QStringLiteral("成批審核"), [this] { batchCommands().run(); });
    add("opinput", QStringLiteral("查看輸入文件"), [this] { batchCommands().viewInput(); });
    add("opoutput", QStringLiteral("查看輸出文件"), [this] { batchCommands().viewOutput(); });
    menu_->addSeparator();
    add("loadFrmmainn", QStringLiteral("商品編碼查詢"), [this] { switchToCodeQuery(); });
    // The commodity sheet of the code box's code (or the list's), also on F2.
    QAction* sheet = add("sheet", QStringLiteral("商品資料(F2)"),
                         [this] { FrmSheet::open(app_, SheetCodeFrom(txtInput_->text(), list1_), this); });
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, sheet, &QAction::trigger);
    add("AcountTax", QStringLiteral("計算稅款"), [this] { openCalculator(); });
    add("Ckts", QStringLiteral("出口退稅稅率查詢"), [this] { exportRebateQuery(); });
    menu_->addSeparator();
    add("setOption", QStringLiteral("系統設置"), [this] { FrmOption::showModal(app_, this); });
    menu_->addSeparator();
    add("yjfk", QStringLiteral("意見反饋"), [this] { feedbackMail(); });
    add("tjpy", QStringLiteral("推薦給朋友"), [this] { recommendationMail(); });
    menu_->addSeparator();
    QAction* help = add("h1", QStringLiteral("幫助(F1)"), [this] { openHelp(); });
    add("tip", QStringLiteral("每日一貼"), [this] { FrmTip::showModal(app_, this); });
    add("loadnet", QStringLiteral("網路支援"), [this] { app_.desktop->openUrl(app_.deployment.webSite); });
    add("about", QStringLiteral("關於稅則通查助理工具"), [this] { FrmAbout::showModal(app_, this); });
    menu_->addSeparator();
    add("e444", QStringLiteral("退出"), [this] { close(); });
    // The caption names F1, so F1 opens the help anywhere in the window.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, help, &QAction::trigger);
}

void FrmMainhs::placeControls()
{
    auto place = [this](QWidget* w, const Place& p) { put(w, p.x, p.y, p.w, p.h); };
    place(labels_[0], kLabelInput);
    place(txtInput_, kTxtInput);
    place(labels_[1], kLabelArea);
    place(choices_.frame3, kFrame3);
    place(labels_[4], kLabelDirection);
    place(choices_.frame2, kFrame2);
    place(labels_[2], kLabelTrade);
    place(choices_.txtTrade, kTxtTrade);
    place(labels_[3], kLabelCondition);
    place(choices_.frame1, kFrame1);
    place(label2_, kLabel2);
    place(choices_.txtOrigal, kTxtOrigal);
    for (int i = 0; i < 4; ++i) {
        place(buttons_[i], Place{kButtonLeft, kListTop + i * kButtonStep, kButtonSide, kButtonSide});
        frames_[i]->placeAround(buttons_[i]->geometry());
    }
    relayout();
}

void FrmMainhs::relayout()
{
    // The window's size in twips decides the report width, the list and report heights and
    // the place of "MENU"; nothing else moves.
    const double dpi = app_.desktop->logicalDpi();
    const int w = WidgetTwipsWidth(this, dpi);
    const int h = WidgetTwipsHeight(this, dpi);
    const int listHeight = h > kListMargin ? px(h - kListMargin) : 0;
    list1_->setGeometry(px(kListLeft), px(kListTop), px(kListWidth), listHeight);
    txtView_->setGeometry(px(kReportLeft), px(kListTop), w > kReportMargin ? px(w - kReportMargin) : 0,
                          listHeight);
    menuUp_->setGeometry(px(w - kMenuFromRight), px(kMenuTop), px(kMenuWidth), px(kMenuHeight));
}

void FrmMainhs::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    relayout();
}

void FrmMainhs::load()
{
    txtView_->setToolTip(kReportTip);
    const double dpi = app_.desktop->logicalDpi();
    const WindowGeometry& g = app_.records.windowGeometry;
    move(TwipsToPixels(g.left, dpi), TwipsToPixels(g.top, dpi));
    resize(TwipsToPixels(g.width, dpi), TwipsToPixels(g.height, dpi));
    relayout();

    try {
        codeItems_ = LoadCodeList(app_.db);
        codes_->setStringList(codeItems_);
        AuditChoiceControls::Fill(choices_.txtTrade, LoadTradeModes(app_.db, TradeOrder::ByInd));
        if (app_.splashStatus) app_.splashStatus(QStringLiteral("正在初始化資料庫..."));
        AuditChoiceControls::Fill(choices_.txtOrigal, LoadCountries(app_.db));

        // The remembered choices (read from the settings file by start-up).
        const AuditChoices remembered = app_.records.auditChoices;
        choices_.txtTrade->setEditText(remembered.tradeMode.isEmpty() ? QStringLiteral("0110 一般貿易")
                                                                      : remembered.tradeMode);
        choices_.select(remembered);
        AuditChoices& c = app_.records.auditChoices;
        c.isNew = choices_.newstatus->isChecked();
        c.importing = choices_.importing->isChecked();
        c.specialZone = choices_.tqarea->isChecked();
        if (!remembered.origin.isEmpty()) choices_.txtOrigal->setEditText(remembered.origin);
    } catch (const DbError& e) {
        app_.desktop->message(kAppTitle, e.description(), MessageIcon::Critical);
    }
    QPalette blue = menuUp_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    menuUp_->setPalette(blue);
    panels_[2]->setText(ShortDateText(app_.desktop->now().date()));
    // A code typed as soon as the window is there goes into the code box.
    txtInput_->setFocus();
}

void FrmMainhs::applyDisplaySettings()
{
    const DisplaySettings& ds = app_.records.displaySettings;
    ApplyFontSetting(txtView_, ds.text);
    ApplyTextColor(txtView_, ds.text.color);
    ApplyFontSetting(list1_, ds.list);
    ApplyTextColor(list1_, ds.list.color);
}

void FrmMainhs::openCalculator()
{
    FrmTax::showFor(app_, this, txtInput_->text(), choices_.txtOrigal->currentText());
}

void FrmMainhs::audit()
{
    const AuditReport r = choices_.audit(app_, txtInput_->text());
    shownReport_ = r;
    ShowReport(txtView_, r.reportText, r.reportColor);
}

void FrmMainhs::codeChanged(const QString& text)
{
    const int row = FindCodePrefix(codeItems_, text);
    if (row >= 0) {
        const QModelIndex index = codes_->index(row);
        list1_->setCurrentIndex(index);
        list1_->scrollTo(index, QAbstractItemView::PositionAtTop);
    } else {
        list1_->selectionModel()->clear();
    }
    if (!settingCode_ && text.trimmed().size() > 9) audit();
}

void FrmMainhs::setCodeAndAudit(const QString& code)
{
    // One audit, whatever the length of the item.
    settingCode_ = true;
    txtInput_->setText(code);
    settingCode_ = false;
    audit();
}

void FrmMainhs::tradeChosen()
{
    const QString text = choices_.txtTrade->currentText();
    app_.records.auditChoices.tradeMode = text;
    if (text.size() > 3 && !txtInput_->text().isEmpty()) audit();
    panels_[1]->setText(text);
}

void FrmMainhs::originChosen()
{
    const QString text = choices_.txtOrigal->currentText();
    app_.records.auditChoices.origin = text;
    if (!txtInput_->text().isEmpty()) audit();
    panels_[1]->setText(text);
}

bool FrmMainhs::previewKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // The key travels up through the window's widgets; open the menu once.
        if (!menu_->isVisible()) showPopupMenu();
    }
    return HandleReportKey(event, ReportText(txtView_), reportHooks);
}

void FrmMainhs::showPopupMenu()
{
    menu_->popup(QCursor::pos());
}

bool FrmMainhs::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == txtInput_) {
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->text() == QLatin1String("+") || key->text() == QLatin1String(" ")) {
                txtInput_->clear();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                audit();
                return true;
            }
        } else if (type == QEvent::MouseButtonDblClick) {
            txtInput_->clear();
            return true;
        } else if (type == QEvent::MouseButtonRelease) {
            // A click selects the whole code, after the box has placed its cursor.
            QTimer::singleShot(0, txtInput_, [box = txtInput_] { box->selectAll(); });
        }
    } else if (watched == list1_ && type == QEvent::KeyPress) {
        // The item current before the selection moves.
        const int key = static_cast<QKeyEvent*>(event)->key();
        const QModelIndex current = list1_->currentIndex();
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && current.isValid())
            setCodeAndAudit(current.data().toString());
    } else if (watched == txtView_->viewport()) {
        if (type == QEvent::MouseMove)
            clearHover();
        else if (type == QEvent::MouseButtonDblClick)
            reportHooks.save(ReportText(txtView_));
    } else if (watched == menuUp_) {
        if (type == QEvent::MouseMove) {
            setMenuLinkHot(true);
            frames_[1]->clear();
            return true;
        }
        if (type == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            showPopupMenu();
            return true;
        }
    } else if (watched == central_ && type == QEvent::MouseMove) {
        // Moves that a control passed on to the window do not count as the background.
        const QWidget* under = central_->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (!under || under->objectName().startsWith(QLatin1String("Line"))) clearHover();
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMainhs::clearHover()
{
    for (auto& f : frames_) f->clear();
    setMenuLinkHot(false);
}

void FrmMainhs::setMenuLinkHot(bool hot)
{
    QFont f = menuUp_->font();
    f.setBold(hot);
    f.setUnderline(hot);
    menuUp_->setFont(f);
}

void FrmMainhs::switchToCodeQuery()
{
    if (app_.mainWindows) app_.mainWindows->showCodeQueryWindow();
}

void FrmMainhs::showFromCodeQuery()
{
    if (app_.mainWindows)
        app_.mainWindows->showAuditWindow();
    else
        show();
}

BatchCommands& FrmMainhs::batchCommands()
{
    if (batch_) return *batch_;
    batch_ = new BatchCommands(app_, this);
    batch_->engine().hooks.earlierReport = [this] { return shownReport_; };
    connect(batch_, &BatchCommands::runningChanged, this, [this](bool running) {
        setBatchStartsEnabled(!running);
        if (!running) delete progress_;
    });
    connect(batch_, &BatchCommands::progress, this, &FrmMainhs::showBatchProgress);
    connect(batch_, &BatchCommands::contextChanged, panels_[1], &QLabel::setText);
    connect(batch_, &BatchCommands::report, this, [this](const QString& text, std::uint32_t color) {
        ShowReport(txtView_, text, color);
        shownReport_ = batch_->engine().lastReport();
    });
    return *batch_;
}

void FrmMainhs::setBatchStartsEnabled(bool enabled)
{
    buttons_[0]->setEnabled(enabled);
    batchEntry_->setEnabled(enabled);
}

void FrmMainhs::showBatchProgress(int done, int total)
{
    if (!progress_) {
        progress_ = new QProgressBar(statusBar());
        progress_->setObjectName(QStringLiteral("batchProgress"));
        progress_->setFormat(QStringLiteral("%v / %m"));
        progress_->setMaximumWidth(220);
        statusBar()->addPermanentWidget(progress_);
    }
    progress_->setRange(0, std::max(total, 1));
    progress_->setValue(done);
}

void FrmMainhs::exportRebateQuery()
{
    // The busy text stands while the window loads, not while the user works in it.
    panels_[0]->setText(QStringLiteral("正在查詢出口退稅稅率，請稍候... "));
    FrmTs::showFor(app_, this, [this] { panels_[0]->setText(QStringLiteral("Ready... ")); });
    panels_[0]->setText(QStringLiteral("Ready... "));
}

void FrmMainhs::feedbackMail()
{
    const QString subject =
        QStringLiteral("意見反饋(用戶：") + app_.desktop->userName() + QStringLiteral(")");
    app_.desktop->openUrl(QStringLiteral("mailto:") + app_.deployment.supportMail +
                          QStringLiteral("?subject=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(subject)));
}

void FrmMainhs::recommendationMail()
{
    const QString subject = QStringLiteral("好消息：2004年新版通查助理工具免費下載");
    const QString body =
        QStringLiteral(
            "你好！我發現了一個好工具——稅則通查助理工具，集進出口稅則、外貿政策法、海關監管要求、"
            "出入境檢驗檢疫局監管要求、外商投資政策法規、出口退稅於一體。可以幫助我們方便、準確、"
            "快捷地通過商品編碼查詢進出口相關產品所需的證明、批件注意事項等！價格也不貴，才200元。"
            "普通的通查助理工具都要240元。這軟體我已試用過，我覺得挺好的！你不妨試一下！你可以到") +
        app_.deployment.webSite + QStringLiteral("網上去下載試用，或瞭解更多資訊！");
    app_.desktop->openUrl(QStringLiteral("mailto:?subject=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(subject)) + QStringLiteral("&body=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(body)));
}

void FrmMainhs::openHelp()
{
    // The help, as an HTML page. Unlike a web link, a key the user pressed says when nothing opens.
    const QString page = app_.programFolder + QStringLiteral("zy.html");
    if (!app_.desktop->openDocument(page))
        app_.desktop->message(kAppTitle,
                              QStringLiteral("無法開啟 '%1'。\r\n").arg(Shown(page)) +
                                  QStringLiteral("請檢查是否安裝了網頁瀏覽器。"),
                              MessageIcon::Warning);
}

void FrmMainhs::closeEvent(QCloseEvent* event)
{
    // Not while a batch run is processing rows.
    if (batch_ && batch_->running()) {
        // Closing the code query window asks this one to close while it may be hidden.
        if (!isVisible()) showFromCodeQuery();
        app_.desktop->message(kAppTitle, kBatchBusy, MessageIcon::Information);
        event->ignore();
        return;
    }
    if (unloading_) {
        event->accept();
        return;
    }
    unloading_ = true;
    // The unload handler: close the database, keep the window's own place, save, end.
    app_.db.close();
    const double dpi = app_.desktop->logicalDpi();
    WindowGeometry& g = app_.records.windowGeometry;
    g.left = KeepTwips(g.left, x(), dpi);
    g.top = KeepTwips(g.top, y(), dpi);
    tray_->remove();
    if (auto error = SaveState(app_.programFolder, g, app_.records.auditChoices, isMinimized(),
                               KeepTwips(g.width, width(), dpi), KeepTwips(g.height, height(), dpi)))
        app_.desktop->message(QString(), *error, MessageIcon::Critical);
    event->accept();
    if (app_.endProgram) app_.endProgram();
}

}  // namespace zy
