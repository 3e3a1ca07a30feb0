#include "sheet/sheet_dialog_ui.h"
#include "output/print_dialog_ui.h"

#include "core/text_util.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace zy {

namespace {

const QString kCaption = QStringLiteral("商品資料");
const QString kReportTip = QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印");

QString MenuCaption(const QString& code)
{
    return code.isEmpty() ? kCaption : kCaption + QStringLiteral("（") + code + QStringLiteral("）");
}

}  // namespace

FrmSheet::FrmSheet(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      app_(app)
{
    setObjectName(QStringLiteral("frmSheet"));
    reportHooks = OutputRoutines(app_, this);

    auto* codeLabel = new QLabel(QStringLiteral("商品編碼"), this);
    txtCode_ = new QLineEdit(this);
    txtCode_->setObjectName(QStringLiteral("TxtCode"));
    txtCode_->setToolTip(QStringLiteral("輸入8位或10位商品編碼，按Enter查詢"));
    codeLabel->setBuddy(txtCode_);
    cmdShow_ = new QPushButton(QStringLiteral("查 詢(&Q)"), this);
    cmdShow_->setObjectName(QStringLiteral("CmdShow"));
    auto* lineLabel = new QLabel(QStringLiteral("稅號(&L)"), this);
    cmbLine_ = new QComboBox(this);
    cmbLine_->setObjectName(QStringLiteral("CmbLine"));
    cmbLine_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cmbLine_->setMinimumContentsLength(16);
    lineLabel->setBuddy(cmbLine_);

    txtSheet_ = new QPlainTextEdit(this);
    txtSheet_->setObjectName(QStringLiteral("TxtSheet"));
    txtSheet_->setReadOnly(true);
    txtSheet_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    cmdCopy_ = new QPushButton(QStringLiteral("複製申報要素(&C)"), this);
    cmdCopy_->setObjectName(QStringLiteral("CmdCopy"));
    cmdCopy_->setToolTip(QStringLiteral("按報關單的格式複製申報要素（以「|」分隔），各項內容由您填寫"));
    cmdPrint_ = new QPushButton(QStringLiteral("列 印(&P)"), this);
    cmdPrint_->setObjectName(QStringLiteral("CmdPrint"));
    cmdSave_ = new QPushButton(QStringLiteral("保 存(&S)"), this);
    cmdSave_->setObjectName(QStringLiteral("CmdSave"));
    cmdClose_ = new QPushButton(QStringLiteral("關 閉(&X)"), this);
    cmdClose_->setObjectName(QStringLiteral("CmdClose"));
    // Enter belongs to the code box; no button takes it.
    for (QPushButton* b : {cmdShow_, cmdCopy_, cmdPrint_, cmdSave_, cmdClose_}) b->setAutoDefault(false);
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("Hint"));
    hint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hint_->setWordWrap(true);  // a long copied text must not widen the dialog

    auto* top = new QHBoxLayout;
    top->addWidget(codeLabel);
    top->addWidget(txtCode_, 1);
    top->addWidget(cmdShow_);
    top->addSpacing(12);
    top->addWidget(lineLabel);
    top->addWidget(cmbLine_, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCopy_);
    buttons->addStretch(1);
    buttons->addWidget(cmdPrint_);
    buttons->addWidget(cmdSave_);
    buttons->addWidget(cmdClose_);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(txtSheet_, 1);
    all->addWidget(hint_);
    all->addLayout(buttons);

    connect(txtCode_, &QLineEdit::returnPressed, this, [this] { showSheet(txtCode_->text()); });
    connect(cmdShow_, &QPushButton::clicked, this, [this] { showSheet(txtCode_->text()); });
    connect(cmbLine_, qOverload<int>(&QComboBox::activated), this, &FrmSheet::lineChosen);
    connect(cmdCopy_, &QPushButton::clicked, this, &FrmSheet::copyElements);
    connect(cmdPrint_, &QPushButton::clicked, this, [this] {
        if (!ReportText(txtSheet_).trimmed().isEmpty() && reportHooks.print)
            reportHooks.print(ReportText(txtSheet_));
    });
    connect(cmdSave_, &QPushButton::clicked, this, [this] { reportHooks.save(ReportText(txtSheet_)); });
    connect(cmdClose_, &QPushButton::clicked, this, &QDialog::reject);
    txtSheet_->viewport()->installEventFilter(this);
    new KeyPreview(this, [this](QKeyEvent* e) {
        // Ctrl+Home and Ctrl+End go to the sheet's start and end, wherever the focus is.
        if (e->modifiers() == Qt::ControlModifier && (e->key() == Qt::Key_Home || e->key() == Qt::Key_End)) {
            txtSheet_->moveCursor(e->key() == Qt::Key_Home ? QTextCursor::Start : QTextCursor::End);
            txtSheet_->ensureCursorVisible();
            return true;
        }
        return HandleReportKey(e, ReportText(txtSheet_), reportHooks);
    });
    const QList<QWidget*> order{txtCode_, cmdShow_,  cmbLine_, txtSheet_,
                                cmdCopy_, cmdPrint_, cmdSave_, cmdClose_};
    for (int i = 1; i < order.size(); ++i) setTabOrder(order.at(i - 1), order.at(i));
}

void FrmSheet::open(AppContext& app, const QString& code, QWidget* parent)
{
    FrmSheet dialog(app, parent);
    dialog.load();
    // The sheet is read once the dialog shows, so that a message stands over it.
    QTimer::singleShot(0, &dialog, [&dialog, code] {
        if (!code.trimmed().isEmpty()) dialog.showSheet(code);
    });
    dialog.exec();
}

void FrmSheet::load()
{
    setWindowTitle(kCaption);
    ApplyFontSetting(txtSheet_, app_.records.displaySettings.text);
    ApplyTextColor(txtSheet_, app_.records.displaySettings.text.color);
    txtSheet_->setToolTip(kReportTip);
    cmbLine_->setEnabled(false);
    cmdCopy_->setEnabled(false);
    // Wide enough for a sheet line at the report font, within the screen; centred.
    const QSize screen = app_.desktop->screenSize();
    const QFontMetrics fm(txtSheet_->font());
    const int width =
        std::min(std::max(fm.horizontalAdvance(QString(44, QChar(0x570B))), 640), screen.width() * 9 / 10);
    const int height = std::min(fm.height() * 34 + 120, screen.height() * 85 / 100);
    resize(width, height);
    move((screen.width() - width) / 2, (screen.height() - height) / 2);
    txtCode_->setFocus();
}

bool FrmSheet::showSheet(const QString& code)
{
    txtCode_->setText(code.trimmed());
    hint_->clear();
    SheetEngine engine(app_.db, *app_.desktop);
    sheet_ = engine.ReadCommoditySheet(code);
    ShowMessages(*app_.desktop, engine.messages());
    cmbLine_->clear();
    if (!sheet_) {
        txtSheet_->clear();
        cmbLine_->setEnabled(false);
        cmdCopy_->setEnabled(false);
        txtCode_->setFocus();
        txtCode_->selectAll();
        return false;
    }
    txtCode_->setText(sheet_->code);
    for (const SheetLine& l : sheet_->lines) cmbLine_->addItem(l.code + QLatin1Char(' ') + l.name);
    cmbLine_->setEnabled(sheet_->lines.size() > 1);
    ShowReport(txtSheet_, CommoditySheetText(*sheet_), app_.records.displaySettings.text.color);
    lineChosen(0);
    // Ready for the next code.
    txtCode_->setFocus();
    txtCode_->selectAll();
    return true;
}

const SheetLine* FrmSheet::chosenLine() const
{
    const int i = cmbLine_->currentIndex();
    if (!sheet_ || i < 0 || i >= static_cast<int>(sheet_->lines.size())) return nullptr;
    return &sheet_->lines[static_cast<std::size_t>(i)];
}

void FrmSheet::lineChosen(int index)
{
    cmbLine_->setCurrentIndex(index);
    const SheetLine* line = chosenLine();
    cmdCopy_->setEnabled(line && !line->elements.isEmpty());
    if (!line) return;
    // Bring the chosen line's part of the sheet to the top.
    const QTextBlock block = txtSheet_->document()->find(QStringLiteral("商品編碼：") + line->code).block();
    if (block.isValid() && sheet_->lines.size() > 1) {
        QTextCursor c(block);
        txtSheet_->setTextCursor(c);
        txtSheet_->verticalScrollBar()->setValue(txtSheet_->verticalScrollBar()->maximum());
        txtSheet_->ensureCursorVisible();
    }
}

void FrmSheet::copyElements()
{
    const SheetLine* line = chosenLine();
    if (!line || line->elements.isEmpty()) return;
    const QString form = DeclarationTemplate(*line);
    app_.desktop->setClipboardText(form);
    hint_->setText(QStringLiteral("已複製%1的申報要素：").arg(line->code) + form);
}

bool FrmSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtSheet_->viewport() && event->type() == QEvent::MouseButtonDblClick)
        reportHooks.save(ReportText(txtSheet_));
    return QDialog::eventFilter(watched, event);
}

QString SheetCodeFrom(const QString& codeBoxText, const QAbstractItemView* list)
{
    const QString code = codeBoxText.trimmed();
    if (!code.isEmpty() || !list) return code;
    return list->currentIndex().data().toString();
}

QString CodeAt(const QString& text, int position)
{
    auto inCode = [&text](int i) {
        const QChar c = text.at(i);
        return c.isDigit() || c == QLatin1Char('.');
    };
    if (position < 0 || position > text.size()) return {};
    int from = position, to = position;
    while (from > 0 && inCode(from - 1)) --from;
    while (to < text.size() && inCode(to)) ++to;
    const QString code = RemoveChars(text.mid(from, to - from), QStringLiteral("."));
    return code.size() == 8 || code.size() == 10 ? code : QString();
}

void AddSheetContextMenu(QPlainTextEdit* box, AppContext& app, std::function<QString()> fallbackCode)
{
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(box, &QWidget::customContextMenuRequested, box,
                     [box, &app, fallbackCode](const QPoint& pos) {
                         const QTextCursor at = box->cursorForPosition(pos);
                         QString code = CodeAt(at.block().text(), at.positionInBlock());
                         if (code.isEmpty()) code = CleanCode(fallbackCode());
                         QMenu* menu = box->createStandardContextMenu(pos);
                         menu->addSeparator();
                         QAction* sheet = menu->addAction(MenuCaption(code));
                         sheet->setObjectName(QStringLiteral("sheet"));
                         sheet->setEnabled(!code.isEmpty());
                         QWidget* window = box->window();
                         QObject::connect(sheet, &QAction::triggered, box,
                                          [&app, code, window] { FrmSheet::open(app, code, window); });
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         menu->popup(box->viewport()->mapToGlobal(pos));
                     });
}

void AddSheetContextMenu(QTableView* grid, AppContext& app, std::function<QString(int row)> codeOfRow)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, &app, codeOfRow](const QPoint& pos) {
                         const QModelIndex index = grid->indexAt(pos);
                         if (!index.isValid()) return;
                         grid->selectRow(index.row());
                         const QString code = CleanCode(codeOfRow(index.row()));
                         auto* menu = new QMenu(grid);
                         QAction* sheet = menu->addAction(MenuCaption(code));
                         sheet->setObjectName(QStringLiteral("sheet"));
                         sheet->setEnabled(!code.isEmpty());
                         QWidget* window = grid->window();
                         QObject::connect(sheet, &QAction::triggered, grid,
                                          [&app, code, window] { FrmSheet::open(app, code, window); });
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         menu->popup(grid->viewport()->mapToGlobal(pos));
                     });
}

}  // namespace zy
