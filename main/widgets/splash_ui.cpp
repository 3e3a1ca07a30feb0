#include "widgets/splash_ui.h"

#include "core/twips.h"

#include <QLabel>
#include <QPainter>

namespace zy {

namespace {
constexpr int kWidthTwips = 7320;
constexpr int kHeightTwips = 4290;
constexpr int kLineYTwips = 2700;
}  // namespace

FrmS::FrmS(const QString& webSite, const QString& supportMail, double dpi, QSize screenPixels)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), dpi_(dpi)
{
    setObjectName(QStringLiteral("frmS"));
    const int w = TwipsToPixels(kWidthTwips, dpi);
    const int h = TwipsToPixels(kHeightTwips, dpi);
    setFixedSize(w, h);
    move((screenPixels.width() - w) / 2, (screenPixels.height() - h) / 2);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 255, 255));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    auto place = [&](QLabel* label, const char* name, int x, int y, int width, int height) {
        label->setObjectName(QLatin1String(name));
        label->setGeometry(TwipsToPixels(x, dpi), TwipsToPixels(y, dpi), TwipsToPixels(width, dpi),
                           TwipsToPixels(height, dpi));
    };
    auto* title = new QLabel(QStringLiteral("稅則通查助理工具"), this);
    QFont big(QStringLiteral("標楷體"));
    big.setFamilies({QStringLiteral("標楷體"), QStringLiteral("AR PL UKai TW"),
                     QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC")});
    big.setPointSizeF(36);
    title->setFont(big);
    place(title, "Label1", 360, 480, 6720, 1000);

    auto* edition = new QLabel(QStringLiteral("2004年新版"), this);
    QFont ed = font();
    ed.setPointSizeF(15.75);
    ed.setBold(true);
    ed.setItalic(true);
    edition->setFont(ed);
    edition->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(edition, "Label3", 3600, 1600, 3360, 600);

    txtNow_ = new QLabel(QStringLiteral("正在初始化..."), this);
    place(txtNow_, "txtNOW", 360, 2200, 6600, 400);

    auto* site = new QLabel(webSite, this);
    place(site, "Label4", 360, 3000, 6600, 360);
    auto* mail = new QLabel(supportMail, this);
    place(mail, "Label2", 360, 3400, 6600, 360);
}

void FrmS::setStatus(const QString& text)
{
    txtNow_->setText(text);
    repaint();
    txtNow_->repaint();
}

void FrmS::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(QPen(QColor(0, 0, 255), 1));
    const int y = TwipsToPixels(kLineYTwips, dpi_);
    p.drawLine(TwipsToPixels(240, dpi_), y, width() - TwipsToPixels(240, dpi_), y);  // Line1
}

}  // namespace zy
