#include "windows/frm_mainhs_ui.h"

#include "core/startup.h"
#include "core/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QStringListModel>

namespace zy {

int WidgetTwipsWidth(const QWidget* w, double dpi) { return PixelsToTwips(w->width(), dpi); }
int WidgetTwipsHeight(const QWidget* w, double dpi) { return PixelsToTwips(w->height(), dpi); }

FrmMainhs::FrmMainhs(AppContext& app, QWidget* parent) : QMainWindow(parent), app_(app)
{
    setObjectName(QStringLiteral("frmMainhs"));
    setWindowTitle(QStringLiteral("稅則通查助理工具2004年新版"));
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    txtInput_ = new QLineEdit(central);
    txtInput_->setObjectName(QStringLiteral("TxtInput"));
    list1_ = new QListView(central);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setUniformItemSizes(true);
    codes_ = new QStringListModel(this);
    list1_->setModel(codes_);
    txtView_ = new QPlainTextEdit(central);
    txtView_->setObjectName(QStringLiteral("TxtView"));
    txtView_->setReadOnly(true);
    txtTrade_ = new QComboBox(central);
    txtTrade_->setObjectName(QStringLiteral("txtTrade"));
    txtTrade_->setEditable(true);
    txtOrigal_ = new QComboBox(central);
    txtOrigal_->setObjectName(QStringLiteral("txtOrigal"));
    txtOrigal_->setEditable(true);
    import_ = new QRadioButton(QStringLiteral("進口"), central);
    export_ = new QRadioButton(QStringLiteral("出口"), central);
    newstatus_ = new QRadioButton(QStringLiteral("新"), central);
    oldstatus_ = new QRadioButton(QStringLiteral("舊"), central);
    tqarea_ = new QRadioButton(QStringLiteral("經濟特區"), central);
    otherarea_ = new QRadioButton(QStringLiteral("其他地區"), central);
    grid->addWidget(txtInput_, 0, 0);
    grid->addWidget(txtTrade_, 0, 1);
    grid->addWidget(txtOrigal_, 0, 2);
    grid->addWidget(list1_, 1, 0);
    grid->addWidget(txtView_, 1, 1, 1, 2);
    setCentralWidget(central);

    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        statusBar()->addWidget(panels_[i], i == 1 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("HsStatus"));
}

void FrmMainhs::load()
{
    if (app_.splashStatus)
        app_.splashStatus(QStringLiteral("正在初始化資料庫..."));
    const double dpi = app_.desktop->logicalDpi();
    const WindowGeometry& g = app_.records.windowGeometry;
    move(TwipsToPixels(g.left, dpi), TwipsToPixels(g.top, dpi));
    resize(TwipsToPixels(g.width, dpi), TwipsToPixels(g.height, dpi));
    try {
        QStringList codes;
        QueryCursor c = app_.db.query(QStringLiteral("select codehs, code_s from zy order by codehs, code_s"));
        codes.reserve(c.rowCount());
        for (; !c.atEnd(); c.next())
            codes << c.text(QStringLiteral("codehs")) + c.text(QStringLiteral("code_s"));
        codes_->setStringList(codes);
    } catch (const DbError& e) {
        app_.desktop->message(kAppTitle, e.description(), MessageIcon::Critical);
    }
    panels_[2]->setText(QLocale::system().toString(app_.desktop->now().date(), QLocale::ShortFormat));
}

void FrmMainhs::applyDisplaySettings() {}

void FrmMainhs::closeEvent(QCloseEvent* event)
{
    if (unloading_) {
        event->accept();
        return;
    }
    unloading_ = true;
    // The unload handler: close the database, keep the window's own place, save, end.
    app_.db.close();
    const double dpi = app_.desktop->logicalDpi();
    app_.records.windowGeometry.left = PixelsToTwips(x(), dpi);
    app_.records.windowGeometry.top = PixelsToTwips(y(), dpi);
    if (auto error = SaveState(app_.programFolder, app_.records.windowGeometry, app_.records.auditChoices,
                               isMinimized(), WidgetTwipsWidth(this, dpi), WidgetTwipsHeight(this, dpi)))
        app_.desktop->message(QString(), *error, MessageIcon::Critical);
    event->accept();
    if (app_.endProgram)
        app_.endProgram();
}

}  // namespace zy
