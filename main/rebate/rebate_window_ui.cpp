#include "rebate/rebate_window_ui.h"

#include "audit/audit_result_ui.h"
#include "core/bound_query_grid.h"
#include "core/twips.h"
#include "rebate/rebate_query.h"
#include "widgets/grid_columns_ui.h"
#include "widgets/report_box_ui.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace zy {

namespace {

// Outer sizes in twips: as drawn, and the smallest the window may become.
constexpr int kDesignWidth = 8805;
constexpr int kDesignHeight = 5490;
constexpr int kMinWidth = 8925;
constexpr int kMinHeight = 6000;
// The grid's place, and how much of the outer size it leaves free.
constexpr int kGridLeft = 80;
constexpr int kGridTop = 600;
constexpr int kGridMarginWidth = 200;
constexpr int kGridMarginHeight = 1150;

}  // namespace

FrmTs::FrmTs(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      WindowSkeleton(app),
      app_(app)
{
    setObjectName(QStringLiteral("FrmTs"));

    t_ = new QLabel(this);
    t_->setObjectName(QStringLiteral("T"));
    txtHs_ = new QLineEdit(this);
    txtHs_->setObjectName(QStringLiteral("TxtHs"));
    txtHs_->setFont(CodeBoxFont(12.75));
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    txtName_ = new QLineEdit(this);
    txtName_->setObjectName(QStringLiteral("TxtName"));
    cmdOK_ = new QPushButton(this);
    cmdOK_->setObjectName(QStringLiteral("CmdOK"));
    cmdOK_->setDefault(true);
    cmdCancel_ = new QPushButton(this);
    cmdCancel_->setObjectName(QStringLiteral("CmdCancel"));
    cmdCancel_->setAutoDefault(false);

    rts_ = new BoundQueryGrid(this);
    rts_->setObjectName(QStringLiteral("Rts"));
    dts_ = new QTableView(this);
    dts_->setObjectName(QStringLiteral("Dts"));
    dts_->setModel(rts_);
    dts_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dts_->setSelectionBehavior(QAbstractItemView::SelectRows);
    dts_->setSelectionMode(QAbstractItemView::SingleSelection);
    dts_->verticalHeader()->setDefaultSectionSize(dts_->fontMetrics().height() + 6);

    // Positions in twips as drawn; only the grid follows the window's size.
    put(t_, 120, 90, 840, 420);
    put(txtHs_, 960, 90, 2040, 420);
    put(label2_, 3120, 90, 840, 420);
    put(txtName_, 3960, 90, 1980, 420);
    put(cmdOK_, 6060, 90, 1260, 420);
    put(cmdCancel_, 7440, 90, 1260, 420);
    dts_->move(px(kGridLeft), px(kGridTop));
    setTabOrder(txtHs_, txtName_);
    setTabOrder(txtName_, cmdOK_);
    setTabOrder(cmdOK_, cmdCancel_);
    setTabOrder(cmdCancel_, dts_);

    connect(cmdOK_, &QPushButton::clicked, this, &FrmTs::runRebateQuery);
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(dts_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) openRowAudit(index.row());
    });
    widths_ = new GridColumnWidths(dts_, app_.programFolder, dpi());
    for (QLineEdit* box : {txtHs_, txtName_}) box->installEventFilter(this);

    resize(px(kDesignWidth), px(kDesignHeight));
    keepMinimumSize();
}

void FrmTs::showFor(AppContext& app, QWidget* parent, const std::function<void()>& loaded)
{
    FrmTs window(app, parent);
    window.load();
    if (loaded) loaded();
    window.exec();
}

void FrmTs::load()
{
    // 1. The grid's own read-only connection; a failure shows at the first query.
    rts_->open(app_.programFolder, app_.deployment.databasePassword);

    // 2. Centred on the screen.
    centreOnScreen(this);

    // 3. The table font and colour.
    const FontSetting& table = app_.records.displaySettings.table;
    ApplyFontSetting(dts_, table);
    ApplyTextColor(dts_, table.color);
    dts_->verticalHeader()->setDefaultSectionSize(QFontMetrics(dts_->font()).height() + 6);

    // 4. Captions and tooltips.
    setWindowTitle(QStringLiteral("出口退稅稅率查詢"));
    t_->setText(QStringLiteral("商品編碼"));
    label2_->setText(QStringLiteral("商品名稱"));
    cmdOK_->setText(QStringLiteral("確 定(&R)"));
    cmdCancel_->setText(QStringLiteral("關 閉(&X)"));
    txtHs_->setToolTip(QStringLiteral("輸入商品編碼"));
    txtName_->setToolTip(QStringLiteral("輸入商品名稱"));
    cmdOK_->setToolTip(QStringLiteral("回車鍵確定"));
    cmdCancel_->setToolTip(QStringLiteral("Esc鍵關閉"));
    txtHs_->setFocus();
}

void FrmTs::runRebateQuery()
{
    const RebateOutcome outcome = RunRebateQuery(*rts_, *app_.desktop, txtHs_->text(), txtName_->text());
    if (outcome == RebateOutcome::Refreshed) setRebateColumns(kRebateColumnCount);
}

void FrmTs::setRebateColumns(int count)
{
    // The captions are the result's column names, which the grid's header shows by itself;
    // the widths follow the rule of every result grid.
    widths_->apply(count, kRebateWidthSection);
}

void FrmTs::openRowAudit(int row)
{
    if (rts_->queryText().isEmpty()) return;
    QueryCursor& rows = rts_->rows();
    rows.seek(row);
    if (!rts_->hasCurrentRow()) return;
    QString code;
    try {
        code = RebateRowCode(rows);
    } catch (const DbError& e) {
        app_.desktop->message(kAppTitle, e.description(), MessageIcon::Critical);
        return;
    }
    if (openAuditResultHook)
        openAuditResultHook(code, QString());
    else
        Frmresult::showFor(app_, code, QString(), this);
}

// The smallest outer size, 8925 x 6000 twips, kept by the window manager while the user
// drags and by a resize when the window is already smaller.
void FrmTs::keepMinimumSize()
{
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(std::max(0, px(kMinWidth) - frame.width()), std::max(0, px(kMinHeight) - frame.height()));
}

void FrmTs::relayout()
{
    const int w = PixelsToTwips(frameGeometry().width(), dpi());
    const int h = PixelsToTwips(frameGeometry().height(), dpi());
    dts_->resize(px(std::max(0, w - kGridMarginWidth)), px(std::max(0, h - kGridMarginHeight)));
}

void FrmTs::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (isMinimized()) return;
    keepMinimumSize();
    relayout();
}

// The frame's size is known only once the window manager has framed the window, which
// moves it without resizing it.
void FrmTs::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (isMinimized()) return;
    keepMinimumSize();
    relayout();
}

bool FrmTs::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::FocusIn:
            // After the focus change itself, which places the cursor.
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
            break;
        case QEvent::MouseButtonRelease:
            box->selectAll();
            break;
        case QEvent::MouseButtonDblClick:
            box->clear();
            return true;
        case QEvent::KeyPress: {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text == QLatin1String("+") || text == QLatin1String(" ")) {
                box->clear();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zy
