#include "codequery/frm_mainn_ui.h"

#include "core/twips.h"
#include "windows/frm_mainhs_ui.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>

namespace zy {

FrmMainn::FrmMainn(AppContext& app, QWidget* parent) : QMainWindow(parent), app_(app)
{
    setObjectName(QStringLiteral("frmMainn"));
    setWindowTitle(QStringLiteral("商品查詢"));
    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    list1_ = new QTreeWidget(central);
    list1_->setObjectName(QStringLiteral("List1"));
    list1_->setHeaderHidden(true);
    txtView_ = new QPlainTextEdit(central);
    txtView_->setObjectName(QStringLiteral("TxtView"));
    txtView_->setReadOnly(true);
    dglist_ = new QTableView(central);
    dglist_->setObjectName(QStringLiteral("Dglist"));
    dglist_->hide();
    row->addWidget(list1_, 1);
    row->addWidget(txtView_, 3);
    row->addWidget(dglist_, 3);
    setCentralWidget(central);
    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        statusBar()->addWidget(panels_[i], i == 1 ? 1 : 0);
    }
    statusBar()->setObjectName(QStringLiteral("NNstatus"));
}

void FrmMainn::load()
{
    if (app_.splashStatus)
        app_.splashStatus(QStringLiteral("正在完成參數設置..."));
    const double dpi = app_.desktop->logicalDpi();
    resize(TwipsToPixels(app_.records.windowGeometry.width, dpi), TwipsToPixels(app_.records.windowGeometry.height, dpi));
    panels_[2]->setText(QLocale::system().toString(app_.desktop->now().date(), QLocale::ShortFormat));
}

void FrmMainn::applyDisplaySettings() {}

void FrmMainn::closeEvent(QCloseEvent* event)
{
    // Closing this window unloads the audit window, whose handler saves and ends the program.
    event->accept();
    if (app_.mainhs)
        app_.mainhs->close();
}

}  // namespace zy
