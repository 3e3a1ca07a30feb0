#include "batch/batch_options_ui.h"

#include "core/audit_lists.h"
#include "core/settings_file.h"
#include "core/twips.h"
#include "widgets/report_box_ui.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zy {

namespace {

// The last confirmed input file and trade mode, in the settings file beside the other choices.
const QString kBatchSection = QStringLiteral("Batch");
const QString kLastInputKey = QStringLiteral("inputFile");
const QString kLastTradeKey = QStringLiteral("tradeMode");

struct Place {
    int x, y, w, h;
};
// The layout as designed, in twips from the top left of the client area.
constexpr int kWidth = 5670;
constexpr int kHeight = 2640;
constexpr Place kFrame2{120, 60, 2640, 660};
constexpr Place kFrame1{2910, 60, 2640, 660};
constexpr Place kFrame3{120, 780, 2640, 660};
constexpr Place kFrame4{2910, 780, 2640, 660};
constexpr Place kFirstOption{240, 270, 1080, 330};
constexpr Place kSecondOption{1440, 270, 1080, 330};
constexpr Place kLabel1{120, 1590, 900, 300};
constexpr Place kTxtFile{1020, 1560, 3300, 360};
constexpr Place kCmdSeach{4410, 1545, 1140, 390};
constexpr Place kLabel2{120, 2145, 900, 300};
constexpr Place kTxtTrade{1020, 2100, 2100, 390};
constexpr Place kCmdCancel{3240, 2100, 1095, 390};
constexpr Place kCmDok{4455, 2100, 1095, 390};

}  // namespace

FrmDailog::FrmDailog(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      app_(app)
{
    setObjectName(QStringLiteral("FrmDailog"));
    const double dpi = app_.desktop->logicalDpi();
    auto px = [dpi](int twips) { return TwipsToPixels(twips, dpi); };
    auto put = [&](QWidget* w, const Place& p) { w->setGeometry(px(p.x), px(p.y), px(p.w), px(p.h)); };
    setFixedSize(px(kWidth), px(kHeight));

    // A frame with its two option buttons, the first one selected or the second.
    auto frame = [&](const char* name, const QString& caption, const Place& place, const char* firstName,
                     const QString& first, const char* secondName, const QString& second, bool firstSelected,
                     QRadioButton** a, QRadioButton** b) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(QLatin1String(name));
        put(box, place);
        *a = new QRadioButton(first, box);
        (*a)->setObjectName(QLatin1String(firstName));
        put(*a, kFirstOption);
        *b = new QRadioButton(second, box);
        (*b)->setObjectName(QLatin1String(secondName));
        put(*b, kSecondOption);
        (firstSelected ? *a : *b)->setChecked(true);
    };
    frame("Frame2", QStringLiteral("審批完成後順便查看結果"), kFrame2, "optioncK", QStringLiteral("是"),
          "Option4", QStringLiteral("否"), true, &optioncK, &option4);
    frame("Frame1", QStringLiteral("是否模擬計稅"), kFrame1, "OptionJs", QStringLiteral("是"), "Option2",
          QStringLiteral("否"), true, &optionJs, &option2);
    frame("Frame3", QStringLiteral(" 方 向 "), kFrame3, "Import", QStringLiteral("進口"), "Export",
          QStringLiteral("出口"), true, &importing, &exporting);
    frame("Frame4", QStringLiteral(" 地 區 "), kFrame4, "Tarea", QStringLiteral("經濟特區"), "Option1",
          QStringLiteral("其他"), false, &tarea, &option1);

    auto* label1 = new QLabel(QStringLiteral("輸入文件"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    put(label1, kLabel1);
    txtFile = new QLineEdit(this);
    txtFile->setObjectName(QStringLiteral("TxtFile"));
    put(txtFile, kTxtFile);
    cmdSeach = new QPushButton(QStringLiteral("瀏 覽(&O)"), this);
    cmdSeach->setObjectName(QStringLiteral("CmdSeach"));
    put(cmdSeach, kCmdSeach);

    auto* label2 = new QLabel(QStringLiteral("貿易方式"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    put(label2, kLabel2);
    txtTrade = new QComboBox(this);
    txtTrade->setObjectName(QStringLiteral("txtTrade"));
    txtTrade->setEditable(true);
    txtTrade->setInsertPolicy(QComboBox::NoInsert);  // Enter confirms the dialog; the list stays as read
    txtTrade->setCompleter(nullptr);  // and keeps the text shown, not the first item as its completion
    QFont tradeFont = txtTrade->font();
    tradeFont.setPointSizeF(11.25);
    txtTrade->setFont(tradeFont);
    put(txtTrade, kTxtTrade);
    cmdCancel = new QPushButton(QStringLiteral("取消(&E)"), this);
    cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    put(cmdCancel, kCmdCancel);
    cmDok = new QPushButton(QStringLiteral("確定(&R)"), this);
    cmDok->setObjectName(QStringLiteral("CmDok"));
    put(cmDok, kCmDok);
    // Enter confirms, unless the focus is on another button, which Enter then presses.
    cmDok->setDefault(true);

    connect(cmdSeach, &QPushButton::clicked, this, &FrmDailog::browse);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmDailog::cancel);
    connect(cmDok, &QPushButton::clicked, this, &FrmDailog::confirm);

    // Load.
    setWindowTitle(QStringLiteral("成批審核"));
    txtFile->setText(QDir::toNativeSeparators(app_.programFolder + QStringLiteral("input.xls")));
    options_.inputFile.clear();
    try {
        txtTrade->addItems(LoadTradeModes(app_.db, TradeOrder::ByInd));
    } catch (const DbError&) {
        // The user can still type a trade mode.
    }
    txtTrade->setCurrentIndex(-1);
    txtTrade->setEditText(QString());
    // The last run's file and trade mode; before any run, the main window's trade mode.
    const ProfileFile settings(SettingsPath(app_.programFolder));
    if (const std::optional<QString> last = settings.value(kBatchSection, kLastInputKey);
        last && !last->isEmpty())
        txtFile->setText(*last);
    const std::optional<QString> lastTrade = settings.value(kBatchSection, kLastTradeKey);
    txtTrade->setEditText(lastTrade && !lastTrade->isEmpty() ? *lastTrade
                                                             : app_.records.auditChoices.tradeMode);
    // The drop-down list shows the names whole, wider than the box when it must be.
    txtTrade->view()->setMinimumWidth(txtTrade->view()->sizeHintForColumn(0) + px(400));
    const QSize screen = app_.desktop->screenSize();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);

    // Installed last, so it sees the keys of every control.
    new KeyPreview(this, [this](QKeyEvent* e) { return previewKey(e); });
}

bool FrmDailog::previewKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancel();
        return true;
    }
    return false;
}

void FrmDailog::confirm()
{
    BatchOptions& o = options_;
    o.simulateTax = optionJs->isChecked();
    o.viewResult = optioncK->isChecked();
    o.inputFile = txtFile->text();
    o.tradeMode = txtTrade->currentText();
    o.specialZone = tarea->isChecked();
    o.importing = importing->isChecked();
    if (txtTrade->currentText().isEmpty()) {
        app_.desktop->message(QString(), QStringLiteral("請選擇正確的貿易方式!"));
        txtTrade->setFocus();
        return;
    }
    // Remembered for the next run; a settings file that cannot be written costs only that.
    const ProfileFile settings(SettingsPath(app_.programFolder));
    if (!o.inputFile.trimmed().isEmpty()) {
        settings.write(kBatchSection, kLastInputKey, o.inputFile);
        settings.write(kBatchSection, kLastTradeKey, o.tradeMode);
    }
    accept();
}

void FrmDailog::cancel()
{
    options_.inputFile.clear();
    reject();
}

void FrmDailog::browse()
{
    const QString current = txtFile->text().trimmed();
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString chosen = app_.desktop->openFileName(QString(), folder, QString());
    if (!chosen.isEmpty()) txtFile->setText(QDir::toNativeSeparators(chosen));
}

BatchOptions ShowBatchOptions(AppContext& app, QWidget* parent)
{
    FrmDailog dialog(app, parent);
    dialog.exec();
    return dialog.options();
}

}  // namespace zy
