// The tax calculator: loading, the code lookup, the input checks, the report, the
// recalculation, clearing, the keys, and opening from the main audit window.

#include "core/app_context.h"
#include "core/recording_desktop.h"
#include "program/audit_window_ui.h"
#include "support/test_support.h"
#include "tax/tax_window_ui.h"
#include "widgets/qt_desktop_ui.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using namespace zy;

namespace {

constexpr std::uint32_t kColor = 0x00804020;  // red in the low byte
const QString kComputing = QStringLiteral("正在計稅，請稍候...");

// The worked example: 01010000/00 has 10 % preferential, 17 % VAT and 5 % excise; 美國 gets
// the preferential rate.
const QString kWorkedReport = QStringLiteral(
    "    您模擬計算稅款。    方向： 進口\r\n"
    "    關稅稅率:10\r\n"
    "    增值稅稅率:17\r\n"
    "    消費稅稅率:5\r\n"
    "\r\n"
    "    關稅完稅價格:10000\r\n"
    "    關稅:1000\r\n"
    "    增值稅:1968.42\r\n"
    "    消費稅:578.95\r\n"
    "\r\n"
    "    適用稅率:最惠國稅率 10%\r\n"
    "    稅款合計:3547.37");

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

class TaxDialogTest : public ::testing::Test {
protected:
    TaxDialogTest()
    {
        zytest::BuildFixture(QStringLiteral("tax"), dir.path());
        app.programFolder = dir.path() + QLatin1Char('/');
        app.desktop = &desktop;
        app.db.open(app.programFolder);
        app.records.displaySettings.text = {QStringLiteral("Noto Sans CJK TC"), 10, 0, 1, kColor};
    }

    FrmTax& open()
    {
        dialog = std::make_unique<FrmTax>(app);
        dialog->load();
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    template <typename T = QWidget>
    T* child(const QString& name) const
    {
        T* w = dialog->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QLineEdit* box(const char* name) const { return child<QLineEdit>(QLatin1String(name)); }
    QComboBox* list(const char* name) const { return child<QComboBox>(QLatin1String(name)); }
    QString label(const char* name) const { return child<QLabel>(QLatin1String(name))->text(); }
    QString report() const { return ReportText(dialog->txtResult()); }
    QStringList messages() const
    {
        QStringList texts;
        for (const RecordedMessage& m : desktop.messages) texts << m.text;
        return texts;
    }
    int calculations() const { return static_cast<int>(desktop.statusTexts.count(kComputing)); }
    bool focused(const char* name) const
    {
        QWidget* target = child(QLatin1String(name));
        QWidget* f = QApplication::focusWidget();
        return f && (f == target || target->isAncestorOf(f));
    }
    std::string focusName() const
    {
        const QWidget* f = QApplication::focusWidget();
        return f ? f->objectName().toStdString() : std::string("(none)");
    }
    // Types text the way an input method delivers it, one character a key.
    static void type(QWidget* w, const QString& text)
    {
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Types a code and leaves the box for the quantity box.
    void enterCode(const QString& code)
    {
        box("TxtHs")->setFocus();
        box("TxtHs")->setText(code);
        box("Txtnumber")->setFocus();
    }
    // The fields of the worked example, the code last so that nothing recalculates early.
    void fillWorkedExample()
    {
        box("TxtHs")->clear();
        list("TxtCountry")->setEditText(QStringLiteral("美國"));
        box("Txtnumber")->setText(QStringLiteral("10"));
        box("TxtPrice")->setText(QStringLiteral("1000"));
        box("TxtHs")->setText(QStringLiteral("0101000000"));
    }

    // The main audit window, loaded and shown.
    std::unique_ptr<FrmMainhs> showMainWindow()
    {
        app.records.windowGeometry = {0, 0, 10000, 7200};
        auto main = std::make_unique<FrmMainhs>(app);
        main->load();
        main->show();
        return main;
    }
    // `open` brings up a modal dialog: `inspect` sees it, then it is closed.
    static void inspectModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect)
    {
        QTimer::singleShot(0, [&] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            inspect(w);
            w->close();
        });
        open();
    }

    // The database of another fixture instead, built in its own folder.
    void useFixture(const QString& name)
    {
        app.db.close();
        zytest::BuildFixture(name, other.path());
        app.db.open(other.path() + QLatin1Char('/'));
    }

    zytest::TempFolder dir;
    zytest::TempFolder other;
    AppContext app;
    RecordingDesktop desktop;
    std::unique_ptr<FrmTax> dialog;
};

TEST_F(TaxDialogTest, LoadsListsCaptionsAndPlace)
{
    FrmTax& d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("計算稅款"));
    const std::pair<const char*, const char*> captions[] = {
        {"Label1", "商品編碼："}, {"Label4", "原產國："},  {"Label5", "成交方式："},
        {"Label6", "運  費："},   {"Label7", "保險費："},  {"Label2", "數  量："},
        {"Label8", "幣  制："},   {"Label9", "匯 率："},   {"Label3", "單  價："},
        {"Label10", "商品名稱"},  {"Label19", "關稅："},   {"Label11", "優惠稅率"},
        {"Label12", "普通稅率"},  {"Label17", "出口稅率"}, {"Label13", "增值稅稅率"},
        {"Label15", "消費稅稅率"}};
    for (const auto& [name, text] : captions) EXPECT_EQ(label(name), QString::fromUtf8(text)) << name;
    const std::pair<const char*, const char*> buttons[] = {{"O1", "進口"},
                                                           {"O2", "出口"},
                                                           {"Command1", "計 算(&A)"},
                                                           {"Command3", "清 除(&E)"},
                                                           {"Command2", "關 閉(&X)"}};
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(child<QAbstractButton>(QLatin1String(name))->text(), QString::fromUtf8(text)) << name;
    EXPECT_EQ(child(QStringLiteral("Command1"))->toolTip(), QStringLiteral("回車鍵計算"));
    EXPECT_EQ(child(QStringLiteral("Command2"))->toolTip(), QStringLiteral("Esc鍵關閉"));
    EXPECT_EQ(d.txtResult()->toolTip(),
              QStringLiteral("雙擊保存 , CTRL + P列印, CTRL + W保存到WORD或通過WORD列印"));
    EXPECT_TRUE(child<QPushButton>(QStringLiteral("Command1"))->isDefault());

    EXPECT_EQ(Items(list("Cmbtrade")), QStringList({"CIF", "FOB", "C&I", "C&F"}));
    EXPECT_EQ(list("Cmbtrade")->currentText(), QStringLiteral("CIF"));
    EXPECT_EQ(Items(list("CmbBz")), QStringList({"RMB", "USD", "HKD", "JPY", "EUR", "GBP", "KRW", "AUD",
                                                 "CAD", "CHF", "SGD", "NZD", "MOP"}));
    EXPECT_EQ(list("CmbBz")->currentText(), QStringLiteral("RMB"));
    // Every country of the table, in table order (美國 first, 中國香港 in the middle).
    const QStringList countries = Items(list("TxtCountry"));
    ASSERT_EQ(countries.size(), 20);
    EXPECT_EQ(countries.first(), QStringLiteral("美國"));
    EXPECT_EQ(countries.mid(2, 3), QStringList({"古巴", "未知地區", "孟加拉國"}));
    EXPECT_EQ(countries.last(), QStringLiteral("越南"));
    EXPECT_EQ(list("TxtCountry")->currentText(), QStringLiteral("中國香港"));
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("O1"))->isChecked());
    EXPECT_EQ(box("TxtHs")->text(), QString());
    for (const char* name : {"TxtFreight", "Txtnumber", "TxtPrice"})
        EXPECT_EQ(box(name)->text(), QStringLiteral("0")) << name;
    EXPECT_EQ(box("Txtinsure")->text(), QString());  // not known until given
    EXPECT_EQ(box("TxtExchange")->text(), QStringLiteral("1"));
    EXPECT_EQ(report(), QStringLiteral("您正在計算稅款..."));
    EXPECT_TRUE(box("TxtHs")->font().bold());
    EXPECT_GT(box("TxtHs")->font().pointSize(), box("TxtPrice")->font().pointSize());

    // The rate labels sit in their frames.
    const std::pair<const char*, const char*> framed[] = {{"Txtn1", "Frame1"},     {"Txtra1", "Frame2"},
                                                          {"Txtptrate", "Frame4"}, {"TXTckrate", "Frame6"},
                                                          {"TXTaddra1", "Frame3"}, {"Txtxfra1", "Frame5"}};
    for (const auto& [name, frame] : framed)
        EXPECT_EQ(child(QLatin1String(name))->parentWidget()->objectName(), QLatin1String(frame)) << name;

    // The report font: face, two points smaller, italic as set; the report colour.
    const QFont f = d.txtResult()->font();
    EXPECT_EQ(f.family(), QStringLiteral("Noto Sans CJK TC"));
    EXPECT_EQ(f.pointSize(), 8);
    EXPECT_TRUE(f.italic());
    EXPECT_FALSE(f.bold());
    EXPECT_EQ(d.txtResult()->palette().color(QPalette::Text), QColor(0x20, 0x40, 0x80));

    // Fixed size without minimise and maximise, centred on the screen.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const QSize screen = desktop.screen;
    EXPECT_EQ(d.pos(), QPoint((screen.width() - d.width()) / 2, (screen.height() - d.height()) / 2));
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_EQ(calculations(), 0);
}

TEST_F(TaxDialogTest, NothingClippedAndNothingOverlapping)
{
    FrmTax& d = open();
    enterCode(QStringLiteral("0202000010"));
    const QList<QWidget*> controls = d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_GE(controls.size(), 36);
    const QRect area(QPoint(0, 0), d.size());
    for (QWidget* c : controls) {
        const std::string name = c->objectName().toStdString();
        EXPECT_TRUE(area.contains(c->geometry())) << name;
        EXPECT_GE(c->width(), c->minimumSizeHint().width()) << name;
        EXPECT_GE(c->height(), c->minimumSizeHint().height()) << name;
        if (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)) {
            EXPECT_GE(c->width(), c->sizeHint().width()) << name;
        }
        for (QWidget* other : controls) {
            if (other != c) {
                EXPECT_FALSE(c->geometry().intersects(other->geometry()))
                    << name << " / " << other->objectName().toStdString();
            }
        }
    }
    for (QGroupBox* frame : d.findChildren<QGroupBox*>()) {
        auto* value = frame->findChild<QLabel*>();
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(frame->rect().contains(value->geometry())) << frame->objectName().toStdString();
        EXPECT_GE(value->height(), value->fontMetrics().height()) << frame->objectName().toStdString();
    }
    // Every line of the report fits the box's width.
    fillWorkedExample();
    child<QPushButton>(QStringLiteral("Command1"))->click();
    QCoreApplication::processEvents();
    for (QTextBlock b = d.txtResult()->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.lineCount(), 1) << b.text().toStdString();
    // All ten lines are in sight, with room for a long remark line.
    EXPECT_EQ(d.txtResult()->verticalScrollBar()->maximum(), 0);
    d.txtResult()->appendPlainText(QStringLiteral("一\n二"));
    EXPECT_EQ(d.txtResult()->verticalScrollBar()->maximum(), 0);
}

// One press of the calculate button: the fields of the worked example, changed as named.
struct CheckCase {
    const char* what;
    const char* code = "0101000000";
    const char* quantity = "10";
    const char* price = "1000";
    const char* origin = "美國";
    bool exporting = false;
    const char* terms = "CIF";
    const char* freight = "0";
    const char* insurance = "0";
    const char* currency = "RMB";
    const char* exchange = "1";
    const char* quantity2 = "";     // empty: not given
    const char* message = nullptr;  // nullptr: the calculation runs
    const char* focus = nullptr;
};

TEST_F(TaxDialogTest, ChecksInOrderWithTheirMessagesAndFocus)
{
    const char* freight = "請輸入運費！";
    const char* insurance = "請輸入保險費！";
    const CheckCase cases[] = {
        {.what = "everything missing: the code comes first",
         .code = "  ",
         .quantity = "0",
         .price = "0",
         .origin = "",
         .currency = "USD",
         .exchange = "0",
         .message = "編碼不可以為空",
         .focus = "TxtHs"},
        {.what = "quantity 0 before price 0",
         .quantity = "0",
         .price = "0",
         .message = "請輸入數量！",
         .focus = "Txtnumber"},
        {.what = "quantity that is no number",
         .quantity = "abc",
         .message = "請輸入數量！",
         .focus = "Txtnumber"},
        {.what = "quantity empty", .quantity = "", .message = "請輸入數量！", .focus = "Txtnumber"},
        {.what = "price 0", .price = "0.0", .message = "請輸入單價！", .focus = "TxtPrice"},
        {.what = "import without an origin", .origin = " ", .message = "請輸入產銷國", .focus = "TxtCountry"},
        {.what = "export FOB without an origin", .origin = "", .exporting = true, .terms = "FOB"},
        {.what = "import CIF: freight and insurance empty", .freight = "", .insurance = ""},
        {.what = "import FOB: freight",
         .terms = "FOB",
         .insurance = "5",
         .message = freight,
         .focus = "TxtFreight"},
        // An import's insurance on FOB or C&F: 0 is 0 and empty is not known (3 per mille); only a text
        // that is no number is refused.
        {.what = "import FOB: insurance 0", .terms = "FOB", .freight = "5"},
        {.what = "import FOB: insurance empty", .terms = "FOB", .freight = "5", .insurance = ""},
        {.what = "import FOB: insurance no number",
         .terms = "FOB",
         .freight = "5",
         .insurance = "abc",
         .message = insurance,
         .focus = "Txtinsure"},
        {.what = "import C&I: freight",
         .terms = "C&I",
         .insurance = "5",
         .message = freight,
         .focus = "TxtFreight"},
        {.what = "import C&I: no insurance needed", .terms = "C&I", .freight = "5"},
        {.what = "import C&F: insurance empty", .terms = "C&F", .insurance = ""},
        {.what = "import C&F: insurance no number",
         .terms = "C&F",
         .insurance = "x",
         .message = insurance,
         .focus = "Txtinsure"},
        {.what = "import C&F: no freight needed", .terms = "C&F", .insurance = "5"},
        {.what = "terms compared with their letter case", .terms = "fob"},
        {.what = "export CIF: freight",
         .exporting = true,
         .insurance = "5",
         .message = freight,
         .focus = "TxtFreight"},
        {.what = "export CIF: insurance",
         .exporting = true,
         .freight = "5",
         .message = insurance,
         .focus = "Txtinsure"},
        {.what = "export C&F: freight",
         .exporting = true,
         .terms = "C&F",
         .message = freight,
         .focus = "TxtFreight"},
        {.what = "export C&F: no insurance needed", .exporting = true, .terms = "C&F", .freight = "5"},
        {.what = "export C&I: insurance",
         .exporting = true,
         .terms = "C&I",
         .message = insurance,
         .focus = "Txtinsure"},
        {.what = "export C&I: no freight needed", .exporting = true, .terms = "C&I", .insurance = "5"},
        {.what = "export FOB: neither needed",
         .exporting = true,
         .terms = "FOB",
         .freight = "",
         .insurance = ""},
        {.what = "USD with exchange 0",
         .currency = "USD",
         .exchange = "0",
         .message = "請輸入匯率！",
         .focus = "TxtExchange"},
        {.what = "USD with exchange empty",
         .currency = "USD",
         .exchange = "",
         .message = "請輸入匯率！",
         .focus = "TxtExchange"},
        {.what = "rmb is not RMB",
         .currency = "rmb",
         .exchange = "0",
         .message = "請輸入匯率！",
         .focus = "TxtExchange"},
        {.what = "USD with a rate", .currency = "USD", .exchange = "8.27"},
        {.what = "RMB with exchange 0", .exchange = "0"},
        {.what = "RMB with exchange empty", .exchange = ""},
        {.what = "second quantity 200", .quantity2 = " 200 "},
        {.what = "second quantity negative",
         .quantity2 = "-1",
         .message = "第二數量必須是不小於0的數字！",
         .focus = "Txtnumber2"},
        {.what = "second quantity no number",
         .quantity2 = "千支",
         .message = "第二數量必須是不小於0的數字！",
         .focus = "Txtnumber2"},
    };
    for (const CheckCase& k : cases) {
        SCOPED_TRACE(k.what);
        open();
        child(QStringLiteral("Command3"))->setFocus();
        // The code last, so that setting the origin and the direction recalculates nothing.
        list("TxtCountry")->setEditText(QString::fromUtf8(k.origin));
        child<QRadioButton>(k.exporting ? QStringLiteral("O2") : QStringLiteral("O1"))->setChecked(true);
        list("Cmbtrade")->setEditText(QString::fromUtf8(k.terms));
        list("CmbBz")->setEditText(QString::fromUtf8(k.currency));
        box("Txtnumber")->setText(QString::fromUtf8(k.quantity));
        box("TxtPrice")->setText(QString::fromUtf8(k.price));
        box("TxtFreight")->setText(QString::fromUtf8(k.freight));
        box("Txtinsure")->setText(QString::fromUtf8(k.insurance));
        box("TxtExchange")->setText(QString::fromUtf8(k.exchange));
        box("Txtnumber2")->setText(QString::fromUtf8(k.quantity2));
        box("TxtHs")->setText(QString::fromUtf8(k.code));
        ASSERT_EQ(calculations(), 0);
        const QString reportBefore = report();

        child<QPushButton>(QStringLiteral("Command1"))->click();
        if (k.message) {
            ASSERT_EQ(messages(), QStringList({QString::fromUtf8(k.message)}));
            EXPECT_EQ(desktop.messages[0].title, kAppTitle);
            EXPECT_TRUE(focused(k.focus)) << focusName();
            EXPECT_EQ(calculations(), 0);
            EXPECT_EQ(report(), reportBefore);
            EXPECT_EQ(box("TxtExchange")->text(), QString::fromUtf8(k.exchange));
        } else {
            EXPECT_EQ(messages(), QStringList());
            EXPECT_EQ(calculations(), 1);
            const QString direction = k.exporting ? QStringLiteral("出口") : QStringLiteral("進口");
            EXPECT_TRUE(
                report().startsWith(QStringLiteral("    您模擬計算稅款。    方向： ") + direction + "\r\n"))
                << report().toStdString();
            // "RMB" sets the rate to 1; any other currency keeps the rate typed.
            EXPECT_EQ(box("TxtExchange")->text(), QString::fromUtf8(k.currency) == QLatin1String("RMB")
                                                      ? QStringLiteral("1")
                                                      : QString::fromUtf8(k.exchange));
        }
        dialog.reset();
        desktop.messages.clear();
        desktop.statusTexts.clear();
    }
}

TEST_F(TaxDialogTest, FullCalculationShowsTheReportWhole)
{
    FrmTax& d = open();
    fillWorkedExample();
    QTest::keyClick(box("TxtPrice"), Qt::Key_Return);  // Enter is the calculate button
    EXPECT_EQ(report(), kWorkedReport);
    EXPECT_EQ(desktop.statusTexts, QStringList({kComputing, QStringLiteral("Ready...")}));
    EXPECT_EQ(d.txtResult()->palette().color(QPalette::Text), QColor(0x20, 0x40, 0x80));
    EXPECT_TRUE(desktop.messages.isEmpty());

    // USD at 8 with FOB: (10 × 125 + 50 + 10) × 8 ÷ 10 = 1048 yuan a unit.
    list("CmbBz")->setEditText(QStringLiteral("USD"));
    box("TxtExchange")->setText(QStringLiteral("8"));
    box("TxtPrice")->setText(QStringLiteral("125"));
    box("TxtFreight")->setText(QStringLiteral("50"));
    box("Txtinsure")->setText(QStringLiteral("10"));
    list("Cmbtrade")->setEditText(QStringLiteral("FOB"));
    QTest::keyClick(list("Cmbtrade")->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(report().contains(QStringLiteral("\r\n    關稅完稅價格:10480\r\n    關稅:1048\r\n")))
        << report().toStdString();
    EXPECT_EQ(Items(list("Cmbtrade")), QStringList({"CIF", "FOB", "C&I", "C&F"}));  // Enter adds nothing
}

TEST_F(TaxDialogTest, NineDigitCodeShowsTheLengthMessageAndStillCalculates)
{
    open();
    enterCode(QStringLiteral("010100000"));
    EXPECT_EQ(report(),
              QStringLiteral("您輸入的商品編碼長度不對!\r\n必須是準確的編碼,您的編碼必須是8位元或10位!"));
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(focused("Txtnumber"));
    EXPECT_EQ(label("Txtn1"), QString());

    box("Txtnumber")->setText(QStringLiteral("10"));
    box("TxtPrice")->setText(QStringLiteral("1000"));
    child<QPushButton>(QStringLiteral("Command1"))->click();
    // The engine got all nine characters: sub-code "0" is no row, so no rates at all.
    EXPECT_EQ(report(), QStringLiteral(
                            "    您模擬計算稅款。    方向： 進口\r\n    關稅稅率:0\r\n    增值稅稅率:0\r\n"
                            "    消費稅稅率:0\r\n\r\n    關稅完稅價格:10000\r\n    關稅:0\r\n    增值稅:0\r\n"
                            "    消費稅:0\r\n編碼有誤"));
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(TaxDialogTest, LookupFillsTheLabelsWhenTheCodeIsLeft)
{
    open();
    const auto labels = [this] {
        QStringList texts;
        for (const char* name : {"Txtn1", "Txtra1", "Txtptrate", "TXTaddra1", "Txtxfra1", "TXTckrate"})
            texts << label(name);
        return texts;
    };
    // An 8-digit heading with two sub-codes: the first one; its excise rate has no value.
    enterCode(QStringLiteral("02020000"));
    EXPECT_EQ(labels(), QStringList({"兩個子目之一", "6", "20", "13", "", "0"}));
    EXPECT_EQ(report(), QStringLiteral("您正在計算稅款..."));  // leaving the box computes nothing
    EXPECT_EQ(calculations(), 0);
    // Full stops, blanks and apostrophes go; ten digits pick the sub-code.
    enterCode(QStringLiteral(" 0202.0000.'20 "));
    EXPECT_EQ(labels(), QStringList({"兩個子目之二", "8", "20", "17", "", "0"}));
    enterCode(QStringLiteral("1414000000"));
    EXPECT_EQ(labels(), QStringList({"出口暫定", "10", "30", "17", "5", "20"}));
    // An 8-digit code matches whole headings only.
    enterCode(QStringLiteral("0202"));
    EXPECT_EQ(report(),
              QStringLiteral("您輸入的商品編碼長度不對!\r\n必須是準確的編碼,您的編碼必須是8位元或10位!"));
    EXPECT_EQ(labels(), QStringList({"出口暫定", "10", "30", "17", "5", "20"}));
    EXPECT_TRUE(desktop.messages.isEmpty());

    // An unknown code: the message, the report text, and the focus back in the code box.
    enterCode(QStringLiteral("0202000030"));
    ASSERT_EQ(messages(), QStringList({"您的編碼不對!"}));
    EXPECT_EQ(desktop.messages[0].title, kAppTitle);
    EXPECT_EQ(report(), QStringLiteral("你正在模擬計稅..."));
    EXPECT_TRUE(focused("TxtHs"));
    EXPECT_EQ(labels(), QStringList({"出口暫定", "10", "30", "17", "5", "20"}));

    // A database error: its description, and the labels as they were.
    desktop.messages.clear();
    app.db.close();
    enterCode(QStringLiteral("0101000000"));
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].title, kAppTitle);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("資料庫連接沒有打開。"));
    EXPECT_EQ(labels(), QStringList({"出口暫定", "10", "30", "17", "5", "20"}));
}

// The longest name of the bundled tariff, beside a short one.
class TaxDialogNameTest : public TaxDialogTest {
protected:
    TaxDialogNameTest() { useFixture(QStringLiteral("taxname")); }
};

TEST_F(TaxDialogNameTest, LongNamesAreShownWhole)
{
    open();
    auto* name = child<QLabel>(QStringLiteral("Txtn1"));
    const int normal = name->font().pointSize();
    enterCode(QStringLiteral("2933990031"));
    ASSERT_TRUE(name->text().endsWith(QStringLiteral("(CAS號335161-24-5)")));
    EXPECT_EQ(name->toolTip(), name->text());
    EXPECT_LE(name->heightForWidth(name->width()), name->height());
    EXPECT_GE(name->font().pointSizeF(), 7);
    EXPECT_TRUE(name->parentWidget()->rect().contains(name->geometry()));
    // A short name again in the usual size.
    enterCode(QStringLiteral("8471301000"));
    EXPECT_EQ(name->text(), QStringLiteral("平板電腦"));
    EXPECT_EQ(name->font().pointSize(), normal);
}

TEST_F(TaxDialogTest, EnterInTheOriginBoxKeepsTheOriginShown)
{
    // Tab selects the origin box's text whole; Enter then computes with that origin, also
    // when it is the text the dialog put there and the list's current item is another one.
    struct Case {
        const char* what;
        std::function<void(QComboBox*)> put;
        const char* origin;
    };
    const Case cases[] = {
        {"as loaded", [](QComboBox*) {}, "中國香港"},
        {"picked from the list",
         [](QComboBox* c) { c->setCurrentIndex(c->findText(QStringLiteral("日本"))); }, "日本"},
        {"typed",
         [](QComboBox* c) {
             c->lineEdit()->clear();
             type(c->lineEdit(), QStringLiteral("泰國"));
         },
         "泰國"},
        {"typed, not in the list",
         [](QComboBox* c) {
             c->lineEdit()->clear();
             type(c->lineEdit(), QStringLiteral("火星"));
         },
         "火星"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        open();
        QComboBox* country = list("TxtCountry");
        const QString origin = QString::fromUtf8(k.origin);
        box("Txtnumber")->setText(QStringLiteral("10"));
        box("TxtPrice")->setText(QStringLiteral("100"));
        k.put(country);
        ASSERT_EQ(country->currentText(), origin);
        box("TxtHs")->setText(QStringLiteral("0808000000"));  // a CEPA rate for 中國香港
        // What the calculate button gives for this origin.
        child<QPushButton>(QStringLiteral("Command1"))->click();
        const QString expected = report();
        ASSERT_TRUE(expected.startsWith(QStringLiteral("    您模擬計算稅款。"))) << expected.toStdString();
        const int before = calculations();
        const qsizetype messagesBefore = desktop.messages.size();

        box("TxtHs")->setFocus();
        QTest::keyClick(box("TxtHs"), Qt::Key_Tab);
        ASSERT_TRUE(focused("TxtCountry")) << focusName();
        ASSERT_EQ(country->lineEdit()->selectedText(), origin);
        QTest::keyClick(country->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(country->currentText(), origin);
        if (country->findText(origin) >= 0) {
            EXPECT_EQ(country->currentIndex(), country->findText(origin));
        }
        EXPECT_EQ(calculations(), before + 1);  // Enter is the calculate button
        EXPECT_EQ(report(), expected);
        EXPECT_EQ(desktop.messages.size(), messagesBefore);
        dialog.reset();
        desktop.messages.clear();
        desktop.statusTexts.clear();
    }
}

// The origin box offers the names and the names people write for them as the user types, in a
// popup: Enter keeps what is shown and computes with it.
TEST_F(TaxDialogTest, OriginBoxCompletesInAPopupAndEnterKeepsTheText)
{
    ASSERT_TRUE(app.db.openFile(zytest::BundledDatabase()));  // with the names people write
    open();
    QComboBox* country = list("TxtCountry");
    QCompleter* completer = country->completer();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->completionMode(), QCompleter::PopupCompletion);
    struct Case {
        const char* typed;
        QStringList among;  // offered, among others
    };
    const Case cases[] = {
        {"澳", {"澳大利亞", "中國澳門", "澳洲"}},
        {"紐西", {"紐西蘭"}},
        {"AUSTRAL", {"Australia"}},  // any part, any case
        {"火星", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        country->setFocus();
        country->lineEdit()->clear();
        type(country->lineEdit(), QString::fromUtf8(k.typed));
        QStringList offered;
        for (int i = 0; completer->setCurrentRow(i); ++i) offered << completer->currentCompletion();
        for (const QString& text : k.among) EXPECT_TRUE(offered.contains(text)) << text.toStdString();
        EXPECT_EQ(offered.isEmpty(), k.among.isEmpty());
        EXPECT_EQ(completer->popup()->isVisible(), !k.among.isEmpty());
        EXPECT_EQ(country->currentText(), QString::fromUtf8(k.typed));  // nothing completed inline
    }

    // Typing computed with the country the text names (the Korean family's rate); Enter with the
    // popup open only closes it, keeping the typed text; the next Enter computes.
    box("Txtnumber")->setText(QStringLiteral("10"));
    box("TxtPrice")->setText(QStringLiteral("100"));
    box("TxtHs")->setText(QStringLiteral("9619009000"));
    country->setFocus();
    country->lineEdit()->clear();
    type(country->lineEdit(), QStringLiteral("南韓"));
    ASSERT_TRUE(completer->popup()->isVisible());
    EXPECT_TRUE(report().contains(QStringLiteral("亞太貿易協定稅率"))) << report().toStdString();
    EXPECT_FALSE(report().contains(QStringLiteral("原產國有誤")));
    const int before = calculations();
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(country->currentText(), QStringLiteral("南韓"));
    EXPECT_FALSE(completer->popup()->isVisible());
    EXPECT_EQ(calculations(), before);
    QTest::keyClick(country->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(country->currentText(), QStringLiteral("南韓"));
    EXPECT_EQ(calculations(), before + 1);
    EXPECT_TRUE(report().contains(QStringLiteral("亞太貿易協定稅率"))) << report().toStdString();
}

// On an export the origin box names the destination.
TEST_F(TaxDialogTest, ExportCallsTheCountryTheDestination)
{
    open();
    EXPECT_EQ(label("Label4"), QStringLiteral("原產國："));
    child<QRadioButton>(QStringLiteral("O2"))->click();
    EXPECT_EQ(label("Label4"), QStringLiteral("目的國："));
    child<QRadioButton>(QStringLiteral("O1"))->click();
    EXPECT_EQ(label("Label4"), QStringLiteral("原產國："));
}

TEST_F(TaxDialogTest, EnterInTheCodeBoxLooksTheCodeUpFirst)
{
    struct Case {
        const char* what;
        const char* code;
        const char* quantity;
        const char* name;     // the name label afterwards
        const char* message;  // nullptr: none
        const char* focus;
        int calculations;
    };
    const Case cases[] = {
        {"a known code, the quantity missing", "1414000000", "0", "出口暫定", "請輸入數量！", "Txtnumber", 0},
        {"a known code with every figure", "1414000000", "10", "出口暫定", nullptr, "TxtHs", 1},
        {"an unknown code", "0202000030", "10", "", "您的編碼不對!", "TxtHs", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        open();
        list("TxtCountry")->setEditText(QStringLiteral("美國"));
        box("Txtnumber")->setText(QString::fromUtf8(k.quantity));
        box("TxtPrice")->setText(QStringLiteral("1000"));
        QLineEdit* hs = box("TxtHs");
        hs->setFocus();
        QTest::keyClicks(hs, QString::fromUtf8(k.code));
        QTest::keyClick(hs, Qt::Key_Return);
        EXPECT_EQ(label("Txtn1"), QString::fromUtf8(k.name));
        EXPECT_EQ(messages(), k.message ? QStringList{QString::fromUtf8(k.message)} : QStringList());
        EXPECT_TRUE(focused(k.focus)) << focusName();
        EXPECT_EQ(calculations(), k.calculations);
        if (k.calculations && focused("TxtHs")) {
            // Enter again: the code is looked up already, the calculation runs again.
            QTest::keyClick(hs, Qt::Key_Return);
            EXPECT_EQ(calculations(), k.calculations + 1);
            EXPECT_EQ(messages(), QStringList());
        }
        dialog.reset();
        desktop.messages.clear();
        desktop.statusTexts.clear();
    }
}

// Messages in real boxes, as the program shows them: the dialog loses the focus to each one.
class BoxDesktop : public RecordingDesktop {
public:
    std::function<void()> whileShown;
    void message(const QString& title, const QString& text, MessageIcon icon) override
    {
        RecordingDesktop::message(title, text, icon);
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, QApplication::activeModalWidget());
        QTimer::singleShot(0, &box, [this, &box] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
            if (whileShown) whileShown();
            box.accept();
        });
        box.exec();
    }
};

TEST_F(TaxDialogTest, ACodeLeftWhileAnotherWindowHadTheFocusIsLookedUpOnReturn)
{
    BoxDesktop boxes;
    app.desktop = &boxes;
    FrmTax& d = open();
    QLineEdit* hs = box("TxtHs");
    hs->setFocus();
    QTest::keyClicks(hs, QStringLiteral("1414000000"));
    // Another window takes the focus; meanwhile the focus of the dialog moves on.
    boxes.whileShown = [this] { box("Txtnumber")->setFocus(); };
    boxes.message(kAppTitle, QStringLiteral("另一個視窗"), MessageIcon::None);
    boxes.whileShown = nullptr;
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_TRUE(focused("Txtnumber")) << focusName();
    QCoreApplication::processEvents();
    EXPECT_EQ(label("Txtn1"), QStringLiteral("出口暫定"));
    EXPECT_EQ(label("Txtra1"), QStringLiteral("10"));

    // Enter with the quantity missing: the lookup before the real message box, which moves
    // the focus on.
    dialog.reset();
    boxes.messages.clear();
    open();
    box("TxtHs")->setFocus();
    QTest::keyClicks(box("TxtHs"), QStringLiteral("02020000"));
    QTest::keyClick(box("TxtHs"), Qt::Key_Return);
    ASSERT_EQ(boxes.messages.size(), 1);
    EXPECT_EQ(boxes.messages[0].text, QStringLiteral("請輸入數量！"));
    EXPECT_EQ(label("Txtn1"), QStringLiteral("兩個子目之一"));
    app.desktop = &desktop;
}

TEST_F(TaxDialogTest, ClosingWithAnUnknownCodeAsksNothing)
{
    FrmTax& d = open();
    box("TxtHs")->setFocus();
    box("TxtHs")->setText(QStringLiteral("9999999999"));
    QTest::keyClick(box("TxtHs"), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(desktop.messages.isEmpty());
}

TEST_F(TaxDialogTest, DirectionAndOriginRecalculate)
{
    open();
    auto* o1 = child<QRadioButton>(QStringLiteral("O1"));
    auto* o2 = child<QRadioButton>(QStringLiteral("O2"));
    QComboBox* country = list("TxtCountry");
    // Without a code nothing happens.
    o2->click();
    o1->click();
    country->setEditText(QStringLiteral("日本"));
    EXPECT_EQ(calculations(), 0);

    fillWorkedExample();
    box("TxtFreight")->setText(QStringLiteral("50"));  // an export CIF needs both
    box("Txtinsure")->setText(QStringLiteral("10"));
    o2->click();
    EXPECT_EQ(calculations(), 1);
    EXPECT_TRUE(
        report().startsWith(QStringLiteral("    您模擬計算稅款。    方向： 出口\r\n    關稅稅率:0\r\n")));
    EXPECT_TRUE(report().contains(QStringLiteral("\r\n出口計稅關稅額小於50元,免關稅\r\n")))
        << report().toStdString();
    o1->click();
    EXPECT_EQ(report(), kWorkedReport);

    // 日本 gets the general rate; a name picked from the list counts as a change too.
    country->setEditText(QStringLiteral("日本"));
    EXPECT_TRUE(report().contains(QStringLiteral("    關稅稅率:30\r\n"))) << report().toStdString();
    country->setCurrentIndex(0);
    EXPECT_EQ(report(), kWorkedReport);
    EXPECT_EQ(calculations(), 4);
    EXPECT_TRUE(desktop.messages.isEmpty());

    // Typed letter by letter with no quantity: no message takes the keys being typed.
    box("Txtnumber")->setText(QStringLiteral("0"));
    desktop.messages.clear();
    country->lineEdit()->clear();
    type(country->lineEdit(), QStringLiteral("泰國"));
    EXPECT_EQ(messages(), QStringList());
    EXPECT_EQ(country->currentText(), QStringLiteral("泰國"));
}

TEST_F(TaxDialogTest, ClearThenCalculateNeedsACurrencyOrARate)
{
    open();
    fillWorkedExample();
    enterCode(QStringLiteral("0101000000"));
    child<QPushButton>(QStringLiteral("Command1"))->click();
    ASSERT_EQ(report(), kWorkedReport);
    const int before = calculations();

    child<QPushButton>(QStringLiteral("Command3"))->click();
    EXPECT_EQ(calculations(), before);  // emptying the origin recalculates nothing
    EXPECT_EQ(box("TxtHs")->text(), QString());
    EXPECT_EQ(list("TxtCountry")->currentText(), QString());
    for (const char* name : {"TxtExchange", "TxtPrice", "Txtnumber", "TxtFreight"})
        EXPECT_EQ(box(name)->text(), QStringLiteral("0")) << name;
    EXPECT_EQ(box("Txtinsure")->text(), QString());
    EXPECT_EQ(list("CmbBz")->currentText(), QString());
    EXPECT_EQ(list("Cmbtrade")->currentText(), QString());
    EXPECT_EQ(report(), QStringLiteral("你正在模擬計稅..."));
    EXPECT_EQ(label("Txtn1"), QStringLiteral("普通商品"));  // the labels keep their captions
    EXPECT_EQ(label("Txtra1"), QStringLiteral("10"));

    fillWorkedExample();
    child<QPushButton>(QStringLiteral("Command1"))->click();
    EXPECT_EQ(messages(), QStringList({"請輸入匯率！"}));
    box("TxtExchange")->setText(QStringLiteral("2"));
    child<QPushButton>(QStringLiteral("Command1"))->click();
    // No terms: unit value 0.
    EXPECT_TRUE(report().contains(
        QStringLiteral("    關稅完稅價格:0\r\n    關稅:0\r\n    增值稅:0\r\n    消費稅:0\r\n"
                       "關稅額小於50元,免關稅\r\n")))
        << report().toStdString();
}

TEST_F(TaxDialogTest, CalculationErrorKeepsTheReport)
{
    open();
    fillWorkedExample();
    child<QPushButton>(QStringLiteral("Command1"))->click();
    ASSERT_EQ(report(), kWorkedReport);
    // Ten times 9e17 is past the exact sums' range (a price past it would get its field's message).
    box("TxtPrice")->setText(QStringLiteral("9e17"));
    child<QPushButton>(QStringLiteral("Command1"))->click();
    ASSERT_FALSE(desktop.messages.isEmpty());
    for (const RecordedMessage& m : desktop.messages) {
        EXPECT_EQ(m.title, kAppTitle);
        EXPECT_EQ(m.text, QStringLiteral("溢位"));
    }
    EXPECT_EQ(report(), kWorkedReport);
}

// C&F with the insurance box left empty: 3 per mille of the price, and the report says so.
TEST_F(TaxDialogTest, InsuranceNotGivenIsThreePerMille)
{
    open();
    fillWorkedExample();
    list("Cmbtrade")->setEditText(QStringLiteral("C&F"));
    ASSERT_EQ(box("Txtinsure")->text(), QString());
    child<QPushButton>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(desktop.messages.isEmpty());
    EXPECT_TRUE(report().contains(QStringLiteral("    關稅完稅價格:10030\r\n"))) << report().toStdString();
    EXPECT_TRUE(report().contains(QStringLiteral("保險費未填，按貨價加運費的3‰計：30元")))
        << report().toStdString();
    box("Txtinsure")->setText(QStringLiteral("0"));
    child<QPushButton>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(report().contains(QStringLiteral("    關稅完稅價格:10000\r\n"))) << report().toStdString();
}

TEST_F(TaxDialogTest, CodeBoxKeysAndSelectAllOnFocus)
{
    open();
    QLineEdit* hs = box("TxtHs");
    hs->setFocus();
    QTest::keyClicks(hs, QStringLiteral("0101"));
    QTest::keyClick(hs, Qt::Key_Plus);
    EXPECT_EQ(hs->text(), QString());
    QTest::keyClicks(hs, QStringLiteral("0202"));
    QTest::keyClick(hs, Qt::Key_Space);
    EXPECT_EQ(hs->text(), QString());
    QTest::keyClicks(hs, QStringLiteral("02020000"));
    EXPECT_EQ(hs->text(), QStringLiteral("02020000"));

    box("TxtPrice")->setText(QStringLiteral("123"));
    box("TxtFreight")->setText(QStringLiteral("4"));
    box("Txtinsure")->setText(QStringLiteral("5"));
    box("Txtnumber")->setText(QStringLiteral("6"));
    box("TxtExchange")->setText(QStringLiteral("7.5"));
    for (const char* name : {"TxtHs", "TxtFreight", "Txtinsure", "Txtnumber", "TxtExchange", "TxtPrice"}) {
        child(QStringLiteral("Command3"))->setFocus();
        box(name)->setCursorPosition(0);
        box(name)->setFocus();
        EXPECT_EQ(box(name)->selectedText(), box(name)->text()) << name;
    }
    // A click into the box ends with the whole text selected as well.
    child(QStringLiteral("Command3"))->setFocus();
    QTest::mouseClick(box("TxtPrice"), Qt::LeftButton, {}, QPoint(3, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(box("TxtPrice")->selectedText(), QStringLiteral("123"));
}

TEST_F(TaxDialogTest, OutputKeysAndDoubleClickWhereverTheFocusIs)
{
    FrmTax& d = open();
    QStringList saved, printed, toWord;
    d.reportHooks.save = [&](const QString& t) { saved << t; };
    d.reportHooks.print = [&](const QString& t) { printed << t; };
    d.reportHooks.toWord = [&](const QString& t) { toWord << t; };

    // A report of blanks: nothing, and the keys reach the control.
    child(QStringLiteral("Command3"))->setFocus();  // the code box is not left below
    d.txtResult()->setPlainText(QStringLiteral("   "));
    QTest::keyClick(box("TxtHs"), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(box("TxtHs"), Qt::Key_W, Qt::ControlModifier);
    QTest::mouseDClick(d.txtResult()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(printed.isEmpty());
    EXPECT_TRUE(toWord.isEmpty());
    EXPECT_EQ(saved, QStringList({"   "}));  // the save routine itself refuses a blank report
    saved.clear();

    fillWorkedExample();
    child<QPushButton>(QStringLiteral("Command1"))->click();
    ASSERT_EQ(report(), kWorkedReport);
    QTest::keyClick(box("TxtHs"), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(list("TxtCountry")->lineEdit(), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(d.txtResult(), Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(child(QStringLiteral("O1")), Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(box("TxtPrice"), Qt::Key_C, Qt::ControlModifier);
    QTest::mouseDClick(d.txtResult()->viewport(), Qt::LeftButton);
    EXPECT_EQ(printed, QStringList({kWorkedReport, kWorkedReport}));
    EXPECT_EQ(toWord, QStringList({kWorkedReport, kWorkedReport}));
    EXPECT_EQ(saved, QStringList({kWorkedReport}));
    EXPECT_EQ(box("TxtHs")->text(), QStringLiteral("0101000000"));

    // Esc from an editable list closes too.
    QTest::keyClick(list("Cmbtrade")->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
}

TEST_F(TaxDialogTest, CloseButtonUnloads)
{
    FrmTax& d = open();
    child<QPushButton>(QStringLiteral("Command2"))->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(TaxDialogTest, MainWindowOpensItModallyAndAfreshEachTime)
{
    const std::unique_ptr<FrmMainhs> main = showMainWindow();
    QAction* entry = main->popupMenu()->findChild<QAction*>(QStringLiteral("AcountTax"));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    QWidget* button = main->findChild<QWidget*>(QStringLiteral("CmdMnjs"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());

    QStringList seen;
    const auto inspect = [&](QWidget* w) {
        seen << w->objectName() + QLatin1Char(' ') +
                    w->findChild<QLineEdit*>(QStringLiteral("TxtHs"))->text();
        EXPECT_EQ(w->parentWidget(), main.get());
        // Leave something behind; the next opening must not see it.
        w->findChild<QLineEdit*>(QStringLiteral("TxtHs"))->setText(QStringLiteral("01010000"));
    };
    inspectModal([&] { entry->trigger(); }, inspect);
    inspectModal([&] { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5)); }, inspect);
    EXPECT_EQ(seen, QStringList({"FrmTax ", "FrmTax "}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The calculator from the audit window starts from its code and origin; without them, from
// an empty code and the dialog's own origin.
TEST_F(TaxDialogTest, MainWindowHandsItsCodeAndOrigin)
{
    const std::unique_ptr<FrmMainhs> main = showMainWindow();
    QAction* entry = main->popupMenu()->findChild<QAction*>(QStringLiteral("AcountTax"));
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* code;
        const char* origin;
        const char* shownCode;
        const char* shownOrigin;
    };
    const Case cases[] = {
        {"02020000", "日本", "02020000", "日本"},
        {" 0101.0000 ", "  俄羅斯 ", "0101.0000", "俄羅斯"},
        {"", "", "", "中國香港"},
        {"   ", "  ", "", "中國香港"},
    };
    for (const Case& c : cases) {
        main->txtInput()->setText(QString::fromUtf8(c.code));
        main->choiceControls().txtOrigal->setEditText(QString::fromUtf8(c.origin));
        QString code, origin;
        inspectModal([&] { entry->trigger(); },
                     [&](QWidget* w) {
                         code = w->findChild<QLineEdit*>(QStringLiteral("TxtHs"))->text();
                         origin = w->findChild<QComboBox*>(QStringLiteral("TxtCountry"))->currentText();
                     });
        EXPECT_EQ(code, QString::fromUtf8(c.shownCode)) << c.code;
        EXPECT_EQ(origin, QString::fromUtf8(c.shownOrigin)) << c.origin;
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The legal units of the line in the code box stand after the two quantity boxes; the
// captions stay as they are.
class TaxDialogUnitTest : public TaxDialogTest {
protected:
    TaxDialogUnitTest() { useFixture(QStringLiteral("taxunits")); }
    QStringList shownUnits() const { return {label("LabelUnit1"), label("LabelUnit2")}; }
};

TEST_F(TaxDialogUnitTest, UnitsFollowTheLineOfTheCode)
{
    FrmTax& d = open();
    EXPECT_EQ(shownUnits(), QStringList({"", ""}));
    struct Case {
        const char* code;
        const char* unit1;
        const char* unit2;
    };
    const Case cases[] = {
        {"3702410000", "千克", "平方米"},                            // two units
        {"0201100090", "千克", ""},                                  // its line holds no second unit
        {"2844100010", "克", "百萬貝可"},                            // the longest unit of the tariff
        {"3702410000", "千克", "平方米"}, {"02011000", "千克", ""},  // a heading: its first line
        {"3702410000", "千克", "平方米"}, {"28441000", "克", "百萬貝可"},
        {"9999999999", "", ""},  // unknown: its message, and no units
    };
    for (const Case& c : cases) {
        desktop.messages.clear();
        enterCode(QString::fromUtf8(c.code));
        EXPECT_EQ(shownUnits(), QStringList({QString::fromUtf8(c.unit1), QString::fromUtf8(c.unit2)}))
            << c.code;
        EXPECT_EQ(messages().isEmpty(), c.unit1[0] != '\0') << c.code;
        for (const char* name : {"LabelUnit1", "LabelUnit2"}) {
            auto* unit = child<QLabel>(QLatin1String(name));
            EXPECT_LE(unit->sizeHint().width(), unit->width()) << c.code << ' ' << name;
            EXPECT_GE(unit->font().pointSizeF(), 7) << c.code << ' ' << name;
        }
        EXPECT_EQ(label("Label2"), QStringLiteral("數  量："));
        EXPECT_EQ(label("Label20"), QStringLiteral("第二數量："));
    }
    EXPECT_EQ(child(QStringLiteral("LabelUnit1"))->toolTip(), QString());

    enterCode(QStringLiteral("3702410000"));
    EXPECT_EQ(child(QStringLiteral("LabelUnit1"))->toolTip(), QStringLiteral("法定第一單位：千克"));
    EXPECT_EQ(child(QStringLiteral("LabelUnit2"))->toolTip(), QStringLiteral("法定第二單位：平方米"));
    // A code of the wrong length looks nothing up: the units stay with the rates shown.
    enterCode(QStringLiteral("370241"));
    EXPECT_EQ(shownUnits(), QStringList({"千克", "平方米"}));
    EXPECT_EQ(label("Txtn1"), QStringLiteral("未曝光無齒孔寬長彩色膠捲"));
    // Clear: no code, no units.
    child<QPushButton>(QStringLiteral("Command3"))->click();
    EXPECT_EQ(shownUnits(), QStringList({"", ""}));
    EXPECT_EQ(d.txtResult()->toPlainText(), QStringLiteral("你正在模擬計稅..."));
}

TEST_F(TaxDialogUnitTest, ADatabaseWithoutTheSecondUnitsGivesTheFirstOnly)
{
    app.db.close();
    {
        SQLite::Database rw(QDir(other.path()).filePath(QStringLiteral("Ftzy41.zyt")).toStdString(),
                            SQLite::OPEN_READWRITE);
        rw.exec("drop table lineinfo");
    }
    ASSERT_TRUE(app.db.open(other.path() + QLatin1Char('/'))) << app.db.lastError().toStdString();
    open();
    enterCode(QStringLiteral("3702410000"));
    EXPECT_EQ(shownUnits(), QStringList({"千克", ""}));
    EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.value(0).text.toStdString();
}

}  // namespace

namespace {

TEST(QtDesktopOwner, MessagesOpenOverTheModalDialog)
{
    QWidget mainWindow;
    mainWindow.show();
    QDialog dialog(&mainWindow);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QtDesktop desktop;
    desktop.setParentWindow(&mainWindow);
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        owner = box->parentWidget();
        box->close();
    });
    desktop.message(kAppTitle, QStringLiteral("請輸入數量！"), MessageIcon::None);
    EXPECT_EQ(owner, &dialog);
}

}  // namespace

namespace {

// Typing an origin while the quantity is still empty: no box takes the keys, every character
// stays, and the result comes once the fields are complete.
TEST_F(TaxDialogTest, TypingIntoTheOriginRaisesNoBoxAndLosesNoCharacter)
{
    FrmTax& d = open();
    enterCode(QStringLiteral("0202000010"));
    auto* origin = child<QComboBox>(QStringLiteral("TxtCountry"));
    origin->setFocus();
    origin->lineEdit()->clear();
    for (const QString& c : {QStringLiteral("俄"), QStringLiteral("羅"), QStringLiteral("斯")})
        origin->lineEdit()->insert(c);  // as an input method commits each character
    EXPECT_EQ(origin->currentText(), QStringLiteral("俄羅斯"));
    EXPECT_TRUE(desktop.messages.isEmpty()) << desktop.messages.value(0).text.toStdString();
    EXPECT_EQ(d.txtResult()->toPlainText(), QStringLiteral("您正在計算稅款..."));
    // Choosing 出口 with the freight still empty asks nothing either.
    child<QRadioButton>(QStringLiteral("O2"))->click();
    EXPECT_TRUE(desktop.messages.isEmpty());
    // The calculate button keeps every check.
    child<QPushButton>(QStringLiteral("Command1"))->click();
    ASSERT_EQ(desktop.messages.size(), 1);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("請輸入數量！"));
}

}  // namespace
