#include "codequery/code_query_window_ui.h"
#include "output/print_dialog_ui.h"

#include "audit/audit_result_ui.h"
#include "codequery/catalog_tree.h"
#include "codequery/classification_rules.h"
#include "core/bound_query_grid.h"
#include "core/date_text.h"
#include "core/text_util.h"
#include "core/twips.h"
#include "sheet/sheet_dialog_ui.h"
#include "widgets/grid_columns_ui.h"
#include "widgets/link_label_ui.h"
#include "widgets/main_windows_ui.h"
#include "widgets/picture_button_ui.h"
#include "widgets/window_layout_ui.h"
#include "widgets/window_tray_ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTreeWidget>

namespace zy {

namespace {

// Control positions and sizes in twips, as the window was drawn.
constexpr int kPanelTop = 870;
constexpr int kLinkTop = 210;
constexpr int kTreeLeft = 60;
constexpr int kTreeWidth = 3060;
// The right-hand panel's left edge after a toggle, with the tree closed and open.
constexpr int kLeftTreeClosed = 20;
constexpr int kLeftTreeOpen = 3170;

const QString kOpen = QStringLiteral("<<<");
const QString kClosed = QStringLiteral(">>>");

}  // namespace

FrmMainn::FrmMainn(AppContext& app, QWidget* parent) : QMainWindow(parent), WindowSkeleton(app), app_(app)
{
    setObjectName(QStringLiteral("frmMainn"));
    setWindowTitle(QStringLiteral("商品查詢"));
    central_ = new QWidget(this);
    central_->setMouseTracking(true);
    setCentralWidget(central_);

    label1_ = new QLabel(QStringLiteral("輸入："), central_);
    label1_->setObjectName(QStringLiteral("Label1"));
    txtInput_ = new QLineEdit(central_);
    txtInput_->setObjectName(QStringLiteral("TxtInput"));
    QFont inputFont(QStringLiteral("Arial Black"));
    inputFont.setStyleHint(QFont::SansSerif);
    inputFont.setPointSizeF(14.25);
    // The weight too: where the face is missing, the substitute is drawn as black as it.
    inputFont.setWeight(QFont::Black);
    txtInput_->setFont(inputFont);
    txtInput_->setToolTip(QStringLiteral("輸入商品名稱或編碼"));
    txtInput_->setMouseTracking(true);

    cmdhs_ = new LinkLabel(QStringLiteral("查詢綜合分類表"), central_);
    cmdhs_->setObjectName(QStringLiteral("Cmdhs"));
    cmdclass_ = new LinkLabel(QStringLiteral("查詢商品歸類表"), central_);
    cmdclass_->setObjectName(QStringLiteral("Cmdclass"));
    menuUp_ = new LinkLabel(QStringLiteral("返 回"), central_);
    menuUp_->setObjectName(QStringLiteral("menuUp"));
    openClose_ = new LinkLabel(kOpen, central_);
    openClose_->setObjectName(QStringLiteral("openClose"));
    openClose_->setToolTip(QStringLiteral("展開/收起左邊列表框"));

    list1_ = new QTreeWidget(central_);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setHeaderHidden(true);
    list1_->setRootIsDecorated(true);
    list1_->setUniformRowHeights(true);
    // Long names scroll sideways instead of being cut short.
    list1_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list1_->header()->setStretchLastSection(false);

    txtView_ = new QPlainTextEdit(central_);
    txtView_->setObjectName(QStringLiteral("TxtView"));
    txtView_->setReadOnly(true);
    txtView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtView_->viewport()->setMouseTracking(true);

    jun_ = new BoundQueryGrid(this);
    dglist_ = new QTableView(central_);
    dglist_->setObjectName(QStringLiteral("Dglist"));
    dglist_->setModel(jun_);
    dglist_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dglist_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dglist_->setSelectionMode(QAbstractItemView::SingleSelection);
    dglist_->verticalHeader()->setDefaultSectionSize(dglist_->fontMetrics().height() + 6);
    dglist_->hide();

    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setMinimumWidth(i == 1 ? 200 : 120);
        statusBar()->addWidget(panels_[i], i == 1 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("NNstatus"));

    setWindowIcon(ProgramIcon());
    tray_ = new WindowTray(this, QStringLiteral("稅則通查助理工具2004年新版"));
    reportHooks = OutputRoutines(app_, this);

    connect(cmdhs_, &LinkLabel::clicked, this, [this] { searchFromLink(SearchTable::Zy); });
    connect(cmdclass_, &LinkLabel::clicked, this, [this] { searchFromLink(SearchTable::Class1); });
    connect(menuUp_, &LinkLabel::clicked, this, &FrmMainn::switchToAudit);
    connect(openClose_, &LinkLabel::clicked, this, &FrmMainn::toggleTree);
    connect(cmdhs_, &LinkLabel::hovered, this,
            [this] { panels_[1]->setText(QStringLiteral("在綜合編碼資料庫中查找")); });
    connect(cmdclass_, &LinkLabel::hovered, this,
            [this] { panels_[1]->setText(QStringLiteral("在歸類資料庫中查找")); });
    connect(menuUp_, &LinkLabel::hovered, this,
            [this] { panels_[1]->setText(QStringLiteral("返回程式主介面")); });
    connect(list1_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { nodeClicked(item); });
    connect(dglist_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) openRowAudit(index.row());
    });
    widths_ = new GridColumnWidths(dglist_, app_.programFolder, dpi());
    AddSheetContextMenu(dglist_, app_, [this](int row) {
        jun_->rows().seek(row);
        return jun_->hasCurrentRow() ? GridRowCode(jun_->rows(), table_) : QString();
    });

    // Mouse over the background, the input box and the text box; the input box's keys.
    for (QObject* o : {static_cast<QObject*>(central_), static_cast<QObject*>(txtInput_),
                       static_cast<QObject*>(txtView_->viewport()), static_cast<QObject*>(list1_)})
        o->installEventFilter(this);

    // Keys the window sees before its controls: Esc switches back; Ctrl+P and Ctrl+W act on
    // the text box's text, even while the grid is shown.
    new KeyPreview(this, [this](QKeyEvent* e) {
        if (e->key() == Qt::Key_Escape) {
            switchToAudit();
            return true;
        }
        return HandleReportKey(e, ReportText(txtView_), reportHooks);
    });
}

QSystemTrayIcon* FrmMainn::trayIcon() const
{
    return tray_->icon();
}

LinkLabel* FrmMainn::link(const QString& name) const
{
    for (LinkLabel* l : {cmdhs_, cmdclass_, menuUp_, openClose_})
        if (l->objectName() == name) return l;
    return nullptr;
}

void FrmMainn::load()
{
    txtView_->setToolTip(QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印"));
    const WindowGeometry& g = app_.records.windowGeometry;
    move(px(g.left), px(g.top));
    resize(px(g.width), px(g.height));
    txtView_->setPlainText(ClassificationRulesText());
    jun_->open(app_.programFolder, app_.deployment.databasePassword);
    loadCatalogTree();
    label1_->setText(QStringLiteral("輸入："));
    cmdhs_->setText(QStringLiteral("查詢綜合分類表"));
    cmdclass_->setText(QStringLiteral("查詢商品歸類表"));
    menuUp_->setText(QStringLiteral("返 回"));
    setWindowTitle(QStringLiteral("商品查詢"));
    panels_[2]->setText(ShortDateText(app_.desktop->now().date()));
    placeControls();
    relayout();
    txtInput_->setFocus();
}

void FillCatalogTree(QTreeWidget* tree, const CatalogTree& nodes)
{
    tree->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(nodes.nodes.size()));
    QList<QTreeWidgetItem*> topLevel;
    for (const CatalogNode& node : nodes.nodes) {
        auto* item = new QTreeWidgetItem(QStringList{node.text});
        item->setData(0, Qt::UserRole, node.key);
        if (node.parent < 0)
            topLevel << item;
        else
            items.at(node.parent)->addChild(item);
        items << item;
    }
    tree->addTopLevelItems(topLevel);
}

void FrmMainn::loadCatalogTree()
{
    const CatalogTree nodes = LoadCatalogTree(app_.db);
    FillCatalogTree(list1_, nodes);
    if (nodes.error) {
        app_.desktop->message(QString(), *nodes.error, MessageIcon::None);
        return;
    }
    if (app_.splashStatus) app_.splashStatus(QStringLiteral("正在完成參數設置..."));
}

void FrmMainn::applyDisplaySettings()
{
    const DisplaySettings& ds = app_.records.displaySettings;
    ApplyFontSetting(txtView_, ds.text);
    ApplyTextColor(txtView_, ds.text.color);
    // The tree takes the text font's size and style, not its face or colour.
    FontSetting treeFont = ds.text;
    treeFont.face.clear();
    ApplyFontSetting(list1_, treeFont);
    ApplyFontSetting(dglist_, ds.table);
    ApplyTextColor(dglist_, ds.table.color);
    dglist_->verticalHeader()->setDefaultSectionSize(QFontMetrics(dglist_->font()).height() + 6);
}

// The controls that keep their place whatever the window's size.
void FrmMainn::placeControls()
{
    label1_->setGeometry(px(120), px(150), px(600), px(330));
    txtInput_->setGeometry(px(720), px(90), px(2400), px(450));
    for (LinkLabel* l : {cmdhs_, cmdclass_, menuUp_, openClose_}) l->adjustSize();
    const int linkTop = px(kLinkTop);
    cmdhs_->move(px(3400), linkTop);
    cmdclass_->move(px(3400) + cmdhs_->sizeHint().width() + px(450), linkTop);
    openClose_->move(px(kTreeLeft + kTreeWidth) - openClose_->sizeHint().width(), px(kPanelTop - 300));
    list1_->move(px(kTreeLeft), px(kPanelTop));
}

// Sizes follow the window's size in twips, measured as the audit window measures its own
// (the inner area); a size that would be negative becomes 0.
void FrmMainn::relayout()
{
    if (!label1_) return;
    const int w = WidgetTwipsWidth(this, dpi());
    const int h = WidgetTwipsHeight(this, dpi());
    const bool open = openClose_->text() == kOpen;
    const int margin = open ? 3300 : 185;
    const int viewWidth = w > margin ? w - margin : 0;
    const int viewHeight = h > 1725 ? h - 1725 : 0;
    txtView_->setGeometry(px(txtViewLeft_), px(kPanelTop), px(viewWidth), px(viewHeight));
    dglist_->setGeometry(px(dglistLeft_), px(kPanelTop), px(viewWidth), px(viewHeight));
    list1_->resize(px(kTreeWidth), px(viewHeight));
    menuUp_->move(px(w - 1150), px(kLinkTop));
}

void FrmMainn::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (!isMinimized()) relayout();
}

void FrmMainn::toggleTree()
{
    const int w = WidgetTwipsWidth(this, dpi());
    const bool open = openClose_->text() == kOpen;
    const int left = open ? kLeftTreeClosed : kLeftTreeOpen;
    const int width = w - (open ? 185 : 3300);
    list1_->setVisible(!open);
    txtViewLeft_ = dglistLeft_ = left;
    txtView_->move(px(left), txtView_->y());
    dglist_->move(px(left), dglist_->y());
    if (width >= 0) {
        txtView_->resize(px(width), txtView_->height());
        dglist_->resize(px(width), dglist_->height());
    }
    openClose_->setText(open ? kClosed : kOpen);
    openClose_->adjustSize();
}

void FrmMainn::plainLinks()
{
    for (LinkLabel* l : {cmdhs_, cmdclass_, menuUp_, openClose_}) l->setHot(false);
    panels_[1]->clear();
}

bool FrmMainn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        // Moves a control passed on to the window do not count as the background.
        if (watched == central_ && !central_->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            plainLinks();
        else if (watched == txtInput_)
            panels_[1]->setText(QStringLiteral("輸入編碼或商品名稱"));
        else if (watched == txtView_->viewport())
            panels_[1]->setText(QStringLiteral("雙擊保存，CTRL+P列印"));
    } else if (watched == txtView_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (reportHooks.save) reportHooks.save(ReportText(txtView_));
        return true;
    } else if (watched == list1_ && event->type() == QEvent::KeyPress) {
        // Enter on a node does what a click on it does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list1_->currentItem()) {
            nodeClicked(list1_->currentItem());
            return true;
        }
    } else if (watched == txtInput_ && event->type() == QEvent::MouseButtonRelease) {
        txtInput_->selectAll();
    } else if (watched == txtInput_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QLatin1String("+") || key->text() == QLatin1String(" ")) {
            txtInput_->clear();
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !txtInput_->text().isEmpty()) {
            showGrid();
            searchCodes(txtInput_->text(), SearchTable::Zy);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMainn::showGrid()
{
    dglist_->show();
    txtView_->hide();
}

void FrmMainn::showText()
{
    txtView_->show();
    dglist_->hide();
}

void FrmMainn::searchFromLink(SearchTable table)
{
    const QString text = TrimBlanks(txtInput_->text());
    if (text.isEmpty()) return;
    showGrid();
    searchCodes(text, table);
}

void FrmMainn::nodeClicked(QTreeWidgetItem* item)
{
    if (!item) return;
    const QString key = item->data(0, Qt::UserRole).toString();
    if (IsCatalogEntryKey(key)) {
        // A note replaces the results; without one the window keeps what it shows, the
        // results grid included.
        if (std::optional<QString> note = ReadCatalogNote(app_.db, key)) {
            showText();
            txtView_->setPlainText(*note);
        }
    } else if (IsHeadingKey(key)) {
        showGrid();
        searchCodes(HeadingSearchText(item->text(0)), SearchTable::Zy);
    }
}

void FrmMainn::searchCodes(const QString& text, SearchTable table)
{
    table_ = table;  // remembered for the row double-click, whatever the search finds
    if (SearchCodes(*jun_, *app_.desktop, text, table) == SearchOutcome::Done) {
        const int count = GridColumnCount(table);
        setGridColumns(count, GridWidthSection(count));
    }
}

void FrmMainn::setGridColumns(int count, const QString& section)
{
    widths_->apply(count, section);
}

void FrmMainn::openRowAudit(int row)
{
    QueryCursor& rows = jun_->rows();
    rows.seek(row);
    if (!jun_->hasCurrentRow()) return;
    QString rates;
    try {
        txtInput_->setText(GridRowCode(rows, table_));
        if (txtInput_->text().isEmpty()) return;
        rates = GridRowRates(rows, table_);
    } catch (const DbError& e) {
        app_.desktop->message(kAppTitle, e.description(), MessageIcon::Critical);
        return;
    }
    openAuditResult(txtInput_->text(), rates);
}

void FrmMainn::openAuditResult(const QString& code, const QString& appendedRates)
{
    if (openAuditResultHook)
        openAuditResultHook(code, appendedRates);
    else
        Frmresult::showFor(app_, code, appendedRates, this);
}

void FrmMainn::showFromAudit()
{
    if (app_.mainWindows)
        app_.mainWindows->showCodeQueryWindow();
    else
        show();
}

void FrmMainn::switchToAudit()
{
    if (app_.mainWindows) app_.mainWindows->showAuditWindow();
}

void FrmMainn::closeEvent(QCloseEvent* event)
{
    // Closing this window unloads the audit window, whose handler saves and ends the program.
    event->accept();
    if (app_.mainWindows) app_.mainWindows->endProgram();
}

}  // namespace zy
