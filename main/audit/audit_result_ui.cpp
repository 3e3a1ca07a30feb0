#include "audit/audit_result_ui.h"
#include "output/print_dialog_ui.h"

#include "core/audit_lists.h"
#include "core/twips.h"
#include "sheet/sheet_dialog_ui.h"
#include "widgets/main_windows_ui.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace zy {

namespace {

// Layout in twips of the client area; the window has a fixed size.
constexpr int kWidth = 9000;
constexpr int kHeight = 6420;

}  // namespace

Frmresult::Frmresult(AppContext& app, const QString& code, const QString& appendedRates, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      WindowSkeleton(app),
      app_(app),
      code_(code),
      appendedRates_(appendedRates),
      choices_(this)
{
    setObjectName(QStringLiteral("Frmresult"));
    reportHooks = OutputRoutines(app_, this);
    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtResult_ = new QPlainTextEdit(this);
    txtResult_->setObjectName(QStringLiteral("TxtResult"));
    txtResult_->setReadOnly(true);
    txtResult_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    command2_ = new QPushButton(this);
    command2_->setObjectName(QStringLiteral("Command2"));
    command2_->setAutoDefault(false);
    cmdOK1_ = new QPushButton(this);
    cmdOK1_->setObjectName(QStringLiteral("CmdOK1"));
    cmdOK1_->setDefault(true);
    cmdOK_ = new QPushButton(this);
    cmdOK_->setObjectName(QStringLiteral("CmdOK"));
    cmdOK_->setAutoDefault(false);

    // The form defaults, until loading takes over the shared choices.
    choices_.importing->setChecked(true);
    choices_.newstatus->setChecked(true);
    choices_.otherarea->setChecked(true);

    put(choices_.frame2, 120, 90, 2160, 540);
    put(choices_.frame1, 2400, 90, 2160, 540);
    put(choices_.frame3, 4680, 90, 4200, 540);
    put(label1_, 120, 720, 780, 390);
    put(choices_.txtTrade, 960, 720, 3000, 390);
    put(label2_, 4080, 720, 1200, 390);
    put(choices_.txtOrigal, 5340, 720, 3540, 390);
    put(txtResult_, 120, 1260, 8760, 4440);
    put(command2_, 4680, 5850, 1320, 420);
    put(cmdOK1_, 6120, 5850, 1320, 420);
    put(cmdOK_, 7560, 5850, 1320, 420);
    setFixedSize(px(kWidth), px(kHeight));

    choices_.onOptionClicks(app_.records.auditChoices, [this] { reaudit(); });
    connect(choices_.txtTrade, &ChoiceBox::chosen, this, &Frmresult::tradeChosen);
    connect(choices_.txtOrigal, &ChoiceBox::chosen, this, &Frmresult::originChosen);
    connect(cmdOK1_, &QPushButton::clicked, this, &Frmresult::reaudit);
    connect(command2_, &QPushButton::clicked, this, &Frmresult::save);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::reject);
    choices_.chainTabOrder(nullptr, txtResult_);
    setTabOrder(txtResult_, command2_);
    setTabOrder(command2_, cmdOK1_);
    setTabOrder(cmdOK1_, cmdOK_);
    txtResult_->viewport()->installEventFilter(this);
    AddSheetContextMenu(txtResult_, app_, [this] { return code_; });
    new KeyPreview(this,
                   [this](QKeyEvent* e) { return HandleReportKey(e, ReportText(txtResult_), reportHooks); });
}

void Frmresult::showFor(AppContext& app, const QString& code, const QString& appendedRates, QWidget* parent)
{
    Frmresult window(app, code, appendedRates, parent);
    window.load();
    window.exec();
}

void Frmresult::load()
{
    // 1. Centred on the screen; the report font one point smaller than the text font.
    centreOnScreen(this);
    ApplyFontSetting(txtResult_, app_.records.displaySettings.text, -1);
    ApplyTextColor(txtResult_, app_.records.displaySettings.text.color);

    // 2. Captions.
    label1_->setText(QStringLiteral("貿易方式"));
    label2_->setText(QStringLiteral("原產國(地區)"));
    command2_->setText(QStringLiteral("保 存(&S)"));
    cmdOK1_->setText(QStringLiteral("確 定(&R)"));
    cmdOK_->setText(QStringLiteral("關 閉(&X)"));
    setWindowTitle(QStringLiteral("審核資訊"));

    // 3. The lists; a failing query leaves its list empty.
    try {
        AuditChoiceControls::Fill(choices_.txtTrade, LoadTradeModes(app_.db, TradeOrder::Table));
    } catch (const DbError&) {
    }
    try {
        AuditChoiceControls::Fill(choices_.txtOrigal, LoadCountries(app_.db));
    } catch (const DbError&) {
    }

    // 4. The shared choices.
    const AuditChoices& c = app_.records.auditChoices;
    if (!c.tradeMode.isEmpty()) choices_.txtTrade->setEditText(c.tradeMode);
    choices_.select(c);
    if (!c.origin.isEmpty()) choices_.txtOrigal->setEditText(c.origin);

    // 5, 6.
    reaudit();
    txtResult_->setToolTip(QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印"));
    // The keys read the report (arrows, page keys); Enter audits again, Esc closes.
    txtResult_->setFocus();
}

void Frmresult::reaudit()
{
    const AuditReport r = choices_.audit(app_, code_);
    ShowReport(txtResult_, r.reportText + appendedRates_, r.reportColor);
}

void Frmresult::tradeChosen()
{
    app_.records.auditChoices.tradeMode = choices_.txtTrade->currentText();
    reaudit();
    setHintPanels(choices_.txtTrade->currentText());
}

void Frmresult::originChosen()
{
    reaudit();
    setHintPanels(choices_.txtOrigal->currentText());
    app_.records.auditChoices.origin = choices_.txtOrigal->currentText();
}

void Frmresult::setHintPanels(const QString& text)
{
    if (app_.mainWindows) app_.mainWindows->setHint(text);
}

void Frmresult::save()
{
    reportHooks.save(ReportText(txtResult_));
}

void Frmresult::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            show();
            raise();
            activateWindow();
        });
}

bool Frmresult::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtResult_->viewport() && event->type() == QEvent::MouseButtonDblClick) save();
    return QDialog::eventFilter(watched, event);
}

}  // namespace zy
