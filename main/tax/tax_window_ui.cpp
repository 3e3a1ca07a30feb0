#include "tax/tax_window_ui.h"
#include "output/print_dialog_ui.h"

#include "core/audit_lists.h"
#include "core/origin_resolver.h"
#include "core/tariff_lines.h"
#include "core/text_util.h"
#include "core/twips.h"
#include "sheet/sheet_dialog_ui.h"
#include "tax/tax_engine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStringListModel>
#include <QTimer>

namespace zy {

namespace {

const QString kRmb = QStringLiteral("RMB");

// Layout in twips of the client area; the dialog has a fixed size. Three columns of a
// right-aligned label and its box; the rate labels sit in frames below; the report box
// across the bottom with the buttons in a column at its right.
constexpr int kWidth = 9120;
// Three report lines taller than the old form: the rate applied and the total follow its ten lines.
constexpr int kHeight = 8640;
constexpr int kLabelWidth = 1080;
constexpr int kBoxWidth = 1680;
constexpr int kColumn[3] = {120, 3120, 6120};  // label left; the box follows at +1140
constexpr int kBoxOffset = 1140;
constexpr int kRowHeight = 375;
constexpr int kRow[4] = {150, 690, 1200, 1710};
constexpr int kNameTop = 2220;
constexpr int kNameHeight = 900;
constexpr int kRateTop[2] = {3240, 3840};
constexpr int kRateHeight = 480;
constexpr int kRateStart[3] = {1260, 3840, 6420};  // rate label left; its frame at +1200
constexpr int kRateLabelWidth = 1140;
constexpr int kRateFrameOffset = 1200;
constexpr int kRateFrameWidth = 1320;
constexpr int kReportTop = 4440;  // the box below holds twelve report lines of the usual font
constexpr int kReportWidth = 7440;
constexpr int kButtonLeft = 7740;
constexpr int kButtonWidth = 1260;
constexpr int kButtonHeight = 420;
constexpr int kButtonStep = 540;
// A legal unit after its quantity box: up to four characters (百萬貝可).
constexpr int kUnitWidth = 600;
constexpr int kUnitGap = 45;

// A field counts as zero when it is 0 or no number at all.
bool IsZero(const QLineEdit* box)
{
    const std::optional<double> v = FieldNumber(box->text());
    return !v || *v == 0;
}

// A text too long for its label in a smaller font, down to a size that stays readable.
void ShrinkToFit(QLabel* label, const QString& text, bool (*fits)(const QLabel*))
{
    QFont f = label->parentWidget()->font();
    label->setText(text);
    label->setFont(f);
    for (qreal size = f.pointSizeF() - 0.5; size >= 7 && !fits(label); size -= 0.5) {
        f.setPointSizeF(size);
        label->setFont(f);
    }
}

// Long names are shown whole; the tooltip holds the name in any case.
void ShowName(QLabel* label, const QString& name)
{
    label->setToolTip(name);
    ShrinkToFit(label, name, [](const QLabel* l) { return l->heightForWidth(l->width()) <= l->height(); });
}

}  // namespace

FrmTax::FrmTax(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      WindowSkeleton(app),
      app_(app)
{
    setObjectName(QStringLiteral("FrmTax"));
    reportHooks = OutputRoutines(app_, this);

    // Created in the tab order: top to bottom, left to right.
    label1_ = addLabel("Label1");
    txtHs_ = addBox("TxtHs");
    QFont codeFont = txtHs_->font();
    codeFont.setPointSize(12);
    codeFont.setBold(true);
    txtHs_->setFont(codeFont);
    label4_ = addLabel("Label4");
    txtCountry_ = addList("TxtCountry");
    label5_ = addLabel("Label5");
    cmbtrade_ = addList("Cmbtrade");
    o1_ = new QRadioButton(this);
    o1_->setObjectName(QStringLiteral("O1"));
    o1_->setChecked(true);
    o2_ = new QRadioButton(this);
    o2_->setObjectName(QStringLiteral("O2"));
    label6_ = addLabel("Label6");
    txtFreight_ = addBox("TxtFreight");
    label7_ = addLabel("Label7");
    txtinsure_ = addBox("Txtinsure");
    label2_ = addLabel("Label2");
    txtnumber_ = addBox("Txtnumber");
    label20_ = addLabel("Label20");
    txtnumber2_ = addBox("Txtnumber2");
    labelUnit1_ = addLabel("LabelUnit1");
    labelUnit2_ = addLabel("LabelUnit2");
    for (QLabel* l : {labelUnit1_, labelUnit2_}) l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label8_ = addLabel("Label8");
    cmbBz_ = addList("CmbBz");
    label9_ = addLabel("Label9");
    txtExchange_ = addBox("TxtExchange");
    label3_ = addLabel("Label3");
    txtPrice_ = addBox("TxtPrice");
    label10_ = addLabel("Label10");
    txtn1_ = addFramedLabel("Frame1", "Txtn1", true);
    label19_ = addLabel("Label19");
    label11_ = addLabel("Label11");
    txtra1_ = addFramedLabel("Frame2", "Txtra1");
    label12_ = addLabel("Label12");
    txtptrate_ = addFramedLabel("Frame4", "Txtptrate");
    label17_ = addLabel("Label17");
    txtckrate_ = addFramedLabel("Frame6", "TXTckrate");
    label13_ = addLabel("Label13");
    txtaddra1_ = addFramedLabel("Frame3", "TXTaddra1");
    label15_ = addLabel("Label15");
    txtxfra1_ = addFramedLabel("Frame5", "Txtxfra1");
    for (QLabel* l : {label11_, label12_, label17_, label13_, label15_})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    txtResult_ = new QPlainTextEdit(this);
    txtResult_->setObjectName(QStringLiteral("TxtResult"));
    txtResult_->setReadOnly(true);
    txtResult_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    command1_ = new QPushButton(this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setDefault(true);
    command3_ = new QPushButton(this);
    command3_->setObjectName(QStringLiteral("Command3"));
    command2_ = new QPushButton(this);
    command2_->setObjectName(QStringLiteral("Command2"));
    labelDate_ = addLabel("LabelDate");
    txtDate_ = new QDateEdit(this);
    txtDate_->setObjectName(QStringLiteral("TxtDate"));
    txtDate_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    txtDate_->setCalendarPopup(true);
    txtDate_->installEventFilter(this);
    labelCompany_ = addLabel("LabelCompany");
    labelCompany_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    txtCompany_ = addBox("TxtCompany");
    chkOverQuota_ = new QCheckBox(this);
    chkOverQuota_->setObjectName(QStringLiteral("ChkOverQuota"));

    placeControls();
    setFixedSize(px(kWidth), px(kHeight));

    connect(command1_, &QPushButton::clicked, this, &FrmTax::calculate);
    connect(command3_, &QPushButton::clicked, this, &FrmTax::clear);
    connect(command2_, &QPushButton::clicked, this, &QDialog::reject);
    connect(o1_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        label4_->setText(QStringLiteral("原產國："));
        recalculate();
    });
    connect(o2_, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        // An export's country is where the goods go.
        label4_->setText(QStringLiteral("目的國："));
        recalculate();
    });
    connect(txtCountry_, &QComboBox::editTextChanged, this, &FrmTax::recalculate);
    connect(txtHs_, &QLineEdit::textChanged, this, [this] { lookupPending_ = true; });
    installEventFilter(this);
    txtResult_->viewport()->installEventFilter(this);
    // The commodity sheet of the code box's code.
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
            [this] { FrmSheet::open(app_, txtHs_->text(), this); });
    // Installed last, so that it sees every key before the controls do.
    new KeyPreview(this,
                   [this](QKeyEvent* e) { return HandleReportKey(e, ReportText(txtResult_), reportHooks); });
}

QLabel* FrmTax::addLabel(const char* name)
{
    auto* l = new QLabel(this);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLineEdit* FrmTax::addBox(const char* name)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QLatin1String(name));
    box->installEventFilter(this);
    return box;
}

QComboBox* FrmTax::addList(const char* name)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // Enter computes; it does not add the typed text to the list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Nor does it complete the text to an item: with the text selected whole (after Tab),
    // the completion of nothing typed is the first item, which would replace the text.
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(20);
    return box;
}

QLabel* FrmTax::addFramedLabel(const char* frameName, const char* labelName, bool wrap)
{
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QLatin1String(frameName));
    auto* l = new QLabel(frame);
    l->setObjectName(QLatin1String(labelName));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(wrap);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

void FrmTax::placeControls()
{
    auto pair = [&](QLabel* label, QWidget* box, int column, int row) {
        put(label, kColumn[column], kRow[row], kLabelWidth, kRowHeight);
        put(box, kColumn[column] + kBoxOffset, kRow[row], kBoxWidth, kRowHeight);
    };
    // Code and origin: the code box is large and spans two columns.
    put(label1_, kColumn[0], kRow[0] - 60, kLabelWidth, kRowHeight + 120);
    put(txtHs_, kColumn[0] + kBoxOffset, kRow[0] - 60, kColumn[2] - kColumn[0] - kBoxOffset - 180,
        kRowHeight + 120);
    pair(label4_, txtCountry_, 2, 0);
    // Terms and direction.
    pair(label5_, cmbtrade_, 0, 1);
    put(o1_, kColumn[1] + kBoxOffset, kRow[1], 780, kRowHeight);
    put(o2_, kColumn[1] + kBoxOffset + 840, kRow[1], 780, kRowHeight);
    // Freight, insurance, quantity; currency, exchange rate, unit price.
    pair(label6_, txtFreight_, 0, 2);
    pair(label7_, txtinsure_, 1, 2);
    pair(label2_, txtnumber_, 2, 2);
    // Beside the direction: the quantity in the second legal unit, which some excise amounts need.
    pair(label20_, txtnumber2_, 2, 1);
    // Each quantity box gives room to its unit at its right.
    const auto withUnit = [&](QLineEdit* box, QLabel* unit, int row) {
        const int left = kColumn[2] + kBoxOffset;
        put(box, left, kRow[row], kBoxWidth - kUnitWidth - kUnitGap, kRowHeight);
        put(unit, left + kBoxWidth - kUnitWidth, kRow[row], kUnitWidth, kRowHeight);
    };
    withUnit(txtnumber_, labelUnit1_, 2);
    withUnit(txtnumber2_, labelUnit2_, 1);
    pair(label8_, cmbBz_, 0, 3);
    pair(label9_, txtExchange_, 1, 3);
    pair(label3_, txtPrice_, 2, 3);
    // The name, then the rates.
    const int right = kColumn[2] + kBoxOffset + kBoxWidth;
    put(label10_, kColumn[0], kNameTop, kLabelWidth, kRowHeight);
    put(txtn1_->parentWidget(), kColumn[0] + kBoxOffset, kNameTop, right - kColumn[0] - kBoxOffset,
        kNameHeight);
    put(label19_, kColumn[0], kRateTop[0], kLabelWidth, kRateHeight);
    const std::pair<QLabel*, QLabel*> rates[2][3] = {
        {{label11_, txtra1_}, {label12_, txtptrate_}, {label17_, txtckrate_}},
        {{label13_, txtaddra1_}, {label15_, txtxfra1_}, {nullptr, nullptr}}};
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 3; ++i) {
            const auto [label, value] = rates[row][i];
            if (!label) continue;
            put(label, kRateStart[i], kRateTop[row], kRateLabelWidth, kRateHeight);
            put(value->parentWidget(), kRateStart[i] + kRateFrameOffset, kRateTop[row], kRateFrameWidth,
                kRateHeight);
        }
    }
    // Inside each frame the label fills the frame but for a small margin.
    for (QLabel* value : {txtn1_, txtra1_, txtptrate_, txtckrate_, txtaddra1_, txtxfra1_}) {
        const QSize frame = value->parentWidget()->size();
        value->setGeometry(px(90), px(45), frame.width() - 2 * px(90), frame.height() - 2 * px(45));
    }
    // The report box with the buttons at its right.
    put(txtResult_, kColumn[0], kReportTop, kReportWidth, kHeight - kReportTop - 120);
    put(command1_, kButtonLeft, kReportTop, kButtonWidth, kButtonHeight);
    // The free place of the rates' second row, and the column below the buttons.
    put(labelDate_, kRateStart[2], kRateTop[1], kLabelWidth, kRateHeight);
    put(txtDate_, kRateStart[2] + kLabelWidth, kRateTop[1] + 60, kWidth - 60 - kRateStart[2] - kLabelWidth,
        kRowHeight);
    put(labelCompany_, kButtonLeft, kReportTop + 3 * kButtonStep, kButtonWidth, kRowHeight);
    put(txtCompany_, kButtonLeft, kReportTop + 3 * kButtonStep + kRowHeight, kButtonWidth, kRowHeight);
    put(chkOverQuota_, kButtonLeft, kReportTop + 3 * kButtonStep + 2 * kRowHeight + 60, kButtonWidth,
        kRowHeight);
    put(command3_, kButtonLeft, kReportTop + kButtonStep, kButtonWidth, kButtonHeight);
    put(command2_, kButtonLeft, kReportTop + 2 * kButtonStep, kButtonWidth, kButtonHeight);
}

void FrmTax::showFor(AppContext& app, QWidget* parent, const QString& code, const QString& origin)
{
    FrmTax dialog(app, parent);
    dialog.load();
    if (!code.trimmed().isEmpty()) dialog.txtHs_->setText(code.trimmed());
    if (!origin.trimmed().isEmpty()) dialog.txtCountry_->setEditText(origin.trimmed());
    dialog.exec();
}

void FrmTax::load()
{
    // 1. The terms and currency lists.
    cmbtrade_->clear();
    cmbtrade_->addItems(
        {QStringLiteral("CIF"), QStringLiteral("FOB"), QStringLiteral("C&I"), QStringLiteral("C&F")});
    cmbBz_->clear();
    cmbBz_->addItems({kRmb, QStringLiteral("USD"), QStringLiteral("HKD"), QStringLiteral("JPY")});
    // Beside the four of old, the other currencies of customs' monthly rates a broker meets most.
    cmbBz_->addItems({QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("KRW"),
                      QStringLiteral("AUD"), QStringLiteral("CAD"), QStringLiteral("CHF"),
                      QStringLiteral("SGD"), QStringLiteral("NZD"), QStringLiteral("MOP")});
    cmbBz_->setEditText(kRmb);

    // 2. The countries in table order; a failing query leaves the list empty.
    try {
        const QStringList countries = LoadCountries(app_.db);
        txtCountry_->clear();
        txtCountry_->addItems(countries);
    } catch (const DbError&) {
    }
    // Beside the list: completion from the names and the names people write for them, in a popup
    // (never inline), so that Enter keeps the text as shown.
    try {
        auto* completer = new QCompleter(new QStringListModel(OriginCompletions(app_.db), this), this);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setMaxVisibleItems(12);
        txtCountry_->setCompleter(completer);
    } catch (const DbError&) {
    }

    // 3. Centred on the screen.
    centreOnScreen(this);

    // 4. The report font two points smaller, in the report colour.
    const FontSetting& font = app_.records.displaySettings.text;
    ApplyFontSetting(txtResult_, font, -2);
    ApplyTextColor(txtResult_, font.color);

    // 5. Captions and initial texts.
    setWindowTitle(QStringLiteral("計算稅款"));
    label1_->setText(QStringLiteral("商品編碼："));
    label4_->setText(QStringLiteral("原產國："));
    label5_->setText(QStringLiteral("成交方式："));
    o1_->setText(QStringLiteral("進口"));
    o2_->setText(QStringLiteral("出口"));
    label6_->setText(QStringLiteral("運  費："));
    label7_->setText(QStringLiteral("保險費："));
    label2_->setText(QStringLiteral("數  量："));
    label20_->setText(QStringLiteral("第二數量："));
    txtnumber2_->setToolTip(
        QStringLiteral("法定第二單位的數量（如捲菸的千支、成品油的升），消費稅從量計徵時使用；可空白"));
    label8_->setText(QStringLiteral("幣  制："));
    label9_->setText(QStringLiteral("匯 率："));
    label3_->setText(QStringLiteral("單  價："));
    label10_->setText(QStringLiteral("商品名稱"));
    label19_->setText(QStringLiteral("關稅："));
    label11_->setText(QStringLiteral("優惠稅率"));
    label12_->setText(QStringLiteral("普通稅率"));
    label17_->setText(QStringLiteral("出口稅率"));
    label13_->setText(QStringLiteral("增值稅稅率"));
    label15_->setText(QStringLiteral("消費稅稅率"));
    labelDate_->setText(QStringLiteral("申報日期："));
    labelDate_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (!app_.declarationDate.isValid()) app_.declarationDate = app_.desktop->now().date();
    txtDate_->setDate(app_.declarationDate);
    txtDate_->setToolTip(
        QStringLiteral("貨物申報之日：加徵關稅、協定與特惠待遇、貿易救濟和美元折算率按這一天計"));
    labelCompany_->setText(QStringLiteral("生產商："));
    txtCompany_->setToolTip(
        QStringLiteral("生產商或出口商：貿易救濟措施列名公司的稅率按此選用；空白或未列名按其他公司稅率"));
    chkOverQuota_->setText(QStringLiteral("已超配額"));
    chkOverQuota_->setToolTip(QStringLiteral("原產國的保障措施配額已用完：按配額外加徵計算"));
    txtHs_->clear();
    txtCountry_->setEditText(QStringLiteral("中國香港"));
    for (QLineEdit* box : {txtFreight_, txtnumber_, txtPrice_}) box->setText(QStringLiteral("0"));
    // Empty is insurance not known: on an import's FOB or C&F terms 3 per mille of price and freight.
    txtinsure_->clear();
    txtinsure_->setPlaceholderText(QStringLiteral("未知"));
    txtinsure_->setToolTip(
        QStringLiteral("整批貨物的保險費；進口FOB、C&F空白時按貨價加運費的3‰計，填0按0計"));
    txtExchange_->setText(QStringLiteral("1"));
    txtResult_->setPlainText(QStringLiteral("您正在計算稅款..."));
    txtResult_->setToolTip(QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印"));
    command1_->setText(QStringLiteral("計 算(&A)"));
    command1_->setToolTip(QStringLiteral("回車鍵計算"));
    command3_->setText(QStringLiteral("清 除(&E)"));
    command2_->setText(QStringLiteral("關 閉(&X)"));
    command2_->setToolTip(QStringLiteral("Esc鍵關閉"));
    txtHs_->setFocus();
}

bool FrmTax::lookupCode()
{
    lookupPending_ = false;
    const QString code =
        RemoveChars(RemoveChars(txtHs_->text(), QStringLiteral(".")).trimmed(), QStringLiteral("' "));
    if (code.size() != 8 && code.size() != 10) {
        txtResult_->setPlainText(
            QStringLiteral("您輸入的商品編碼長度不對!\n必須是準確的編碼,您的編碼必須是8位元或10位!"));
        return true;
    }
    try {
        const QueryCursor row =
            FindTariffLines(app_.db, code, code.size() == 8 ? LineMatch::Heading8 : LineMatch::Exact,
                            QStringLiteral("codehs, code_s, name, low_rate, high_rate, tax_rate, reg_rate, "
                                           "out_rate, unit_1"),
                            1);
        if (row.atEnd()) {
            showUnits(QString(), QString());
            app_.desktop->message(kAppTitle, QStringLiteral("您的編碼不對!"));
            txtResult_->setPlainText(QStringLiteral("你正在模擬計稅..."));
            txtHs_->setFocus();
            return false;
        }
        ShowName(txtn1_, row.text(QStringLiteral("name")));
        txtra1_->setText(row.text(QStringLiteral("low_rate")));
        txtptrate_->setText(row.text(QStringLiteral("high_rate")));
        txtaddra1_->setText(row.text(QStringLiteral("tax_rate")));
        txtxfra1_->setText(row.text(QStringLiteral("reg_rate")));
        txtckrate_->setText(row.text(QStringLiteral("out_rate")));
        // The second unit is kept by line beside the tariff; a database from before it has none.
        QString unit2;
        if (!app_.db
                 .lookup(QStringLiteral("select name from sqlite_master where type = 'table' and "
                                        "lower(name) = 'lineinfo'"))
                 .atEnd()) {
            const QueryCursor info =
                app_.db.query(QStringLiteral("select unit_2 from lineinfo where code = ?"),
                              {row.text(QStringLiteral("codehs")) + row.text(QStringLiteral("code_s"))});
            if (!info.atEnd()) unit2 = info.text(QStringLiteral("unit_2"));
        }
        showUnits(row.text(QStringLiteral("unit_1")), unit2);
    } catch (const DbError& e) {
        app_.desktop->message(kAppTitle, e.description());
        return false;
    }
    return true;
}

void FrmTax::showUnits(const QString& unit1, const QString& unit2)
{
    const std::tuple<QLabel*, QString, QString> units[] = {
        {labelUnit1_, unit1.trimmed(), QStringLiteral("法定第一單位：")},
        {labelUnit2_, unit2.trimmed(), QStringLiteral("法定第二單位：")}};
    for (const auto& [label, unit, what] : units) {
        label->setToolTip(unit.isEmpty() ? QString() : what + unit);
        ShrinkToFit(label, unit, [](const QLabel* l) { return l->sizeHint().width() <= l->width(); });
    }
}

void FrmTax::refuse(const QString& text, QWidget* focus)
{
    if (quiet_) return;
    app_.desktop->message(kAppTitle, text);
    focus->setFocus();
}

void FrmTax::calculate()
{
    const bool importing = o1_->isChecked();
    const QString terms = cmbtrade_->currentText();
    const QString currency = cmbBz_->currentText();
    const auto termsIn = [&](const char* a, const char* b) {
        return terms == QLatin1String(a) || terms == QLatin1String(b);
    };
    if (txtHs_->text().trimmed().isEmpty()) return refuse(QStringLiteral("編碼不可以為空"), txtHs_);
    if (IsZero(txtnumber_)) return refuse(QStringLiteral("請輸入數量！"), txtnumber_);
    if (IsZero(txtPrice_)) return refuse(QStringLiteral("請輸入單價！"), txtPrice_);
    if (importing) {
        if (txtCountry_->currentText().trimmed().isEmpty())
            return refuse(QStringLiteral("請輸入產銷國"), txtCountry_);
        if (termsIn("C&I", "FOB") && IsZero(txtFreight_))
            return refuse(QStringLiteral("請輸入運費！"), txtFreight_);
        // Empty is not known (3 per mille) and 0 is 0; only a text that is no number is refused.
        if (termsIn("C&F", "FOB") && !txtinsure_->text().trimmed().isEmpty() &&
            !FieldNumber(txtinsure_->text()))
            return refuse(QStringLiteral("請輸入保險費！"), txtinsure_);
    } else {
        if (termsIn("C&F", "CIF") && IsZero(txtFreight_))
            return refuse(QStringLiteral("請輸入運費！"), txtFreight_);
        if (termsIn("C&I", "CIF") && IsZero(txtinsure_))
            return refuse(QStringLiteral("請輸入保險費！"), txtinsure_);
    }
    if (currency != kRmb && IsZero(txtExchange_)) return refuse(QStringLiteral("請輸入匯率！"), txtExchange_);
    const QString quantity2 = txtnumber2_->text().trimmed();
    if (!quantity2.isEmpty()) {
        const std::optional<double> q2 = FieldNumber(quantity2);
        if (!q2 || *q2 < 0) return refuse(QStringLiteral("第二數量必須是不小於0的數字！"), txtnumber2_);
    }
    if (currency == kRmb) txtExchange_->setText(QStringLiteral("1"));

    TaxCalcInput in;
    in.importing = importing;
    in.terms = terms;
    in.exchange = txtExchange_->text();
    in.price = txtPrice_->text();
    in.quantity = txtnumber_->text();
    in.quantity2 = quantity2;
    in.freight = txtFreight_->text();
    in.insurance = txtinsure_->text();
    in.code = txtHs_->text();
    in.origin = txtCountry_->currentText();
    in.declarationDate = txtDate_->date();
    app_.declarationDate = in.declarationDate;
    in.company = txtCompany_->text().trimmed();
    in.overQuota = chkOverQuota_->isChecked();
    TaxEngine engine(app_.db, *app_.desktop);
    if (quiet_) {
        app_.desktop->setStatusText(QStringLiteral("正在計稅，請稍候..."));
        const TaxCalcOutcome out = engine.CalculateTax(in);
        if (out.ok() && !out.tax.failed() && out.messages.isEmpty())
            ShowReport(txtResult_, out.reportText, app_.records.displaySettings.text.color);
        app_.desktop->setStatusText(QStringLiteral("Ready..."));
        return;
    }
    const TaxCalcOutcome out = CalculateAndTell(engine, *app_.desktop, in);
    if (!out.ok()) {
        app_.desktop->message(kAppTitle, out.error);
        return;
    }
    // A computation that failed has told why; it leaves no figures in the report box.
    if (out.tax.failed()) return;
    ShowReport(txtResult_, out.reportText, app_.records.displaySettings.text.color);
}

void FrmTax::recalculate()
{
    if (txtHs_->text().trimmed().isEmpty()) return;
    quiet_ = true;
    calculate();
    quiet_ = false;
}

void FrmTax::clear()
{
    // The code first: emptying the origin then recalculates nothing.
    txtHs_->clear();
    txtCountry_->setEditText(QString());
    for (QLineEdit* box : {txtExchange_, txtPrice_, txtnumber_, txtFreight_})
        box->setText(QStringLiteral("0"));
    txtinsure_->clear();
    txtnumber2_->clear();
    showUnits(QString(), QString());
    cmbBz_->setEditText(QString());
    cmbtrade_->setEditText(QString());
    txtResult_->setPlainText(QStringLiteral("你正在模擬計稅..."));
}

bool FrmTax::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == this) {
        // Back from another window (a message box among them) with the focus moved on while
        // this one was inactive: the code box was left without the lookup.
        if (type == QEvent::WindowActivate && lookupPending_)
            QTimer::singleShot(0, this, [this] {
                if (lookupPending_ && isActiveWindow() && !txtHs_->hasFocus()) lookupCode();
            });
        return QDialog::eventFilter(watched, event);
    }
    if (txtResult_ && watched == txtResult_->viewport()) {
        if (type == QEvent::MouseButtonDblClick) reportHooks.save(ReportText(txtResult_));
        return QDialog::eventFilter(watched, event);
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (!box) return QDialog::eventFilter(watched, event);
    if (type == QEvent::FocusIn) {
        // The whole text, also after a click has placed the cursor.
        box->selectAll();
        QTimer::singleShot(0, box, [box] {
            if (box->hasFocus()) box->selectAll();
        });
    } else if (box == txtHs_ && type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text == QLatin1String("+") || text == QLatin1String(" ")) {
            txtHs_->clear();
            return true;
        }
        // Enter calculates with the code's name and rates shown; an unknown code stops there.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && lookupPending_ && !lookupCode())
            return true;
    } else if (box == txtHs_ && type == QEvent::FocusOut) {
        // Only when the focus moves inside the dialog: not for a message box, a pop-up or closing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) lookupCode();
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zy
