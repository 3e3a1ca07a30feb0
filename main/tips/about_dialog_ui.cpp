#include "tips/about_dialog_ui.h"

#include "core/program_version.h"
#include "core/tariff_db.h"
#include "core/twips.h"
#include "core/user_folder.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace zy {

namespace {

// The box in twips.
constexpr int kWidth = 6495;
constexpr int kHeight = 4470;  // with a line for the tariff edition below the version
// The engraved separator.
constexpr int kLineLeft = 120;
constexpr int kLineRight = 6283;
constexpr int kGreyLineY = 3360;
constexpr int kWhiteLineY = 3390;

QFont Face(const QStringList& families, double points)
{
    QFont f(families.first());
    f.setFamilies(families);
    f.setPointSizeF(points);
    return f;
}

QFont MingFont(double points)
{
    return Face({QStringLiteral("新細明體"), QStringLiteral("PMingLiU"), QStringLiteral("Noto Sans CJK TC")},
                points);
}

}  // namespace

FrmAbout::FrmAbout(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), WindowSkeleton(app), app_(app)
{
    setObjectName(QStringLiteral("frmAbout"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 255, 255));  // &H00FFFFC0&
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    auto make = [this](const char* name, const QFont& font) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setFont(font);
        l->setTextFormat(Qt::PlainText);  // deployment texts are shown as written
        l->installEventFilter(this);
        return l;
    };
    auto blueLink = [](QLabel* l) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        l->setPalette(p);
        l->setCursor(Qt::PointingHandCursor);
    };
    label4_ = make("Label4", Face({QStringLiteral("標楷體"), QStringLiteral("DFKai-SB"),
                                   QStringLiteral("BiauKai"), QStringLiteral("AR PL UKai TW"),
                                   QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC")},
                                  24));
    label4_->setAlignment(Qt::AlignCenter);
    blueLink(label4_);
    lblDescription_ = make("lblDescription", MingFont(9));
    lblDescription_->setWordWrap(true);
    lblDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_ = make("Label1", MingFont(8.25));
    QFont tahoma = Face({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}, 12);
    tahoma.setUnderline(true);
    label2_ = make("Label2", tahoma);
    blueLink(label2_);
    label3_ = make("Label3", tahoma);
    blueLink(label3_);
    label5_ = make("Label5", MingFont(8.25));
    lblDisclaimer_ = make("lblDisclaimer", MingFont(8.25));
    lVer_ = make("LVer", MingFont(8.25));
    lVer_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lEdition_ = make("lEdition", MingFont(8.25));

    put(label4_, 120, 150, 6255, 645);
    put(lblDescription_, 360, 870, 5775, 1320);
    put(label1_, 360, 2340, 975, 300);
    put(label2_, 1380, 2280, 4755, 360);
    put(label3_, 1380, 2640, 4755, 360);
    put(label5_, 1380, 3000, 4755, 300);
    put(lblDisclaimer_, 120, 3510, 4200, 300);
    put(lVer_, 4440, 3510, 1935, 300);
    put(lEdition_, 120, 3870, 6255, 300);
    setFixedSize(px(kWidth), px(kHeight));
}

void FrmAbout::showModal(AppContext& app, QWidget* parent)
{
    FrmAbout about(app, parent);
    about.load();
    about.exec();
}

void FrmAbout::load()
{
    centreOnScreen(this);
    lVer_->setText(
        QStringLiteral("版本:%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision));
    lEdition_->setText(EditionText(ReadDatabaseStamp(app_.programFolder + TariffConnection::fileName())));
    lblDescription_->setText(QStringLiteral(
        "本軟體集進出口稅則、外貿政策法、海關監管要求、出入境檢驗檢疫局監管要求、外商投資政策法規、"
        "出口退稅於一體。志在幫助企業和外貿業務人員、報關人員方便、準確、快捷地通過商品編碼查詢,"
        "進出口相關產品所需的證明、批件注意事項等，以減少進出口時間和費用!"));
    label4_->setText(QStringLiteral(" 稅 則 通 查 助 理 工 具"));
    lblDisclaimer_->setText(app_.deployment.notice);
    label5_->setText(app_.deployment.makerName);
    label1_->setText(QStringLiteral("技術支援:"));
    label2_->setText(app_.deployment.webSite);
    label3_->setText(app_.deployment.supportMail);
    setWindowTitle(QStringLiteral("謝謝！"));  // not shown: the box has no title bar
}

QString FrmAbout::EditionText(const std::optional<DatabaseStamp>& stamp)
{
    if (!stamp) return QStringLiteral("稅則版本：未知");
    QString text = stamp->vintage.isEmpty() ? QStringLiteral("稅則版本：未知")
                                            : QStringLiteral("稅則版本：%1 年版").arg(stamp->vintage);
    // The build time is an ISO time in UTC; the day is what the user needs.
    const QDateTime built = QDateTime::fromString(stamp->buildTime, Qt::ISODate);
    if (built.isValid())
        text += QStringLiteral("　資料庫建立於 %1").arg(built.toUTC().date().toString(Qt::ISODate));
    return text;
}

QString FrmAbout::SupportMailUrl(const QString& address, const QString& userName)
{
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("用戶：") + userName));
}

void FrmAbout::openWebSite()
{
    if (!app_.deployment.webSite.isEmpty())
        app_.desktop->openUrl(app_.deployment.webSite);  // no browser: nothing happens
}

void FrmAbout::openSupportMail()
{
    if (!app_.deployment.supportMail.isEmpty())
        app_.desktop->openUrl(SupportMailUrl(app_.deployment.supportMail, app_.desktop->userName()));
}

bool FrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Labels keep their clicks: only the bare background closes the box.
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            auto* label = qobject_cast<QLabel*>(watched);
            if (label && e->button() == Qt::LeftButton && label->rect().contains(e->position().toPoint())) {
                if (label == label4_ || label == label2_)
                    openWebSite();
                else if (label == label3_)
                    openSupportMail();
            }
            return true;
        }
        default:
            return QDialog::eventFilter(watched, event);
    }
}

void FrmAbout::keyPressEvent(QKeyEvent* event)
{
    // Esc closes it as it closes any box; no other key does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) reject();
    event->accept();
}

void FrmAbout::mousePressEvent(QMouseEvent* event)
{
    pressedOnBackground_ = event->button() == Qt::LeftButton;
    event->accept();
}

void FrmAbout::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressedOnBackground_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressedOnBackground_ = false;
    event->accept();
    if (click) accept();
}

void FrmAbout::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    const double dpi = app_.desktop->logicalDpi();
    const int left = TwipsToPixels(kLineLeft, dpi);
    const int right = TwipsToPixels(kLineRight, dpi);
    p.setPen(QPen(QColor(128, 128, 128), 1));  // Line1(1)
    p.drawLine(left, TwipsToPixels(kGreyLineY, dpi), right, TwipsToPixels(kGreyLineY, dpi));
    p.setPen(QPen(Qt::white, 2));  // Line1(0)
    p.drawLine(left, TwipsToPixels(kWhiteLineY, dpi) + 1, right, TwipsToPixels(kWhiteLineY, dpi) + 1);
}

}  // namespace zy
