#include "tips/tip_dialog_ui.h"

#include "core/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace zy {

namespace {

// Client area in twips; the dialog has a fixed size.
constexpr int kWidth = 5685;
constexpr int kHeight = 3285;

// 新細明體, or the nearest face the desktop has.
QFont MingFont(double points)
{
    QFont f(QStringLiteral("新細明體"));
    f.setFamilies(
        {QStringLiteral("新細明體"), QStringLiteral("PMingLiU"), QStringLiteral("Noto Sans CJK TC")});
    f.setPointSizeF(points);
    return f;
}

// Picture1: the white frame of the tip, with a small light bulb at its top left.
class TipPicture : public QWidget {
public:
    TipPicture(double dpi, QWidget* parent) : QWidget(parent), dpi_(dpi)
    {
        setObjectName(QStringLiteral("Picture1"));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        setPalette(pal);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(128, 128, 128), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // The bulb drawn on a 32-unit grid, 480 twips wide.
        const double unit = TwipsToPixels(480, dpi_) / 32.0;
        p.translate(TwipsToPixels(90, dpi_), TwipsToPixels(90, dpi_));
        p.scale(unit, unit);
        p.setPen(QPen(QColor(255, 200, 0), 1.5, Qt::SolidLine, Qt::RoundCap));
        for (const QLineF& ray : {QLineF(16, 0.5, 16, 3), QLineF(5, 4.5, 7, 6.5), QLineF(27, 4.5, 25, 6.5),
                                  QLineF(1, 14, 3.5, 14), QLineF(31, 14, 28.5, 14)})
            p.drawLine(ray);
        QPainterPath glass;
        glass.moveTo(12, 24);
        glass.cubicTo(12, 20, 7, 18.5, 7, 13.5);
        glass.cubicTo(7, 8.5, 11, 5, 16, 5);
        glass.cubicTo(21, 5, 25, 8.5, 25, 13.5);
        glass.cubicTo(25, 18.5, 20, 20, 20, 24);
        glass.closeSubpath();
        p.setPen(QPen(QColor(150, 110, 0), 1));
        p.setBrush(QColor(255, 236, 110));
        p.drawPath(glass);
        p.setPen(QPen(QColor(255, 255, 255), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(10, 8, 8, 8), 100 * 16, 70 * 16);  // the shine
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(12, 24.5, 8, 2.5), 1, 1);
        p.drawRoundedRect(QRectF(12, 27.2, 8, 2.5), 1, 1);
        p.setBrush(QColor(90, 90, 90));
        p.drawRoundedRect(QRectF(14, 29.8, 4, 1.8), 0.8, 0.8);
    }

private:
    double dpi_;
};

}  // namespace

FrmTip::FrmTip(AppContext& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      WindowSkeleton(app),
      app_(app)
{
    setObjectName(QStringLiteral("frmTip"));
    const double dpi = app_.desktop->logicalDpi();
    picture1_ = new TipPicture(dpi, this);
    label1_ = new QLabel(picture1_);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setFont(MingFont(9.75));
    lblTipText_ = new QLabel(picture1_);
    lblTipText_->setObjectName(QStringLiteral("lblTipText"));
    lblTipText_->setFont(MingFont(9.75));
    lblTipText_->setTextFormat(Qt::PlainText);  // a tip may hold <...>
    lblTipText_->setWordWrap(true);
    lblTipText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    chkLoadTipsAtStartup_ = new QCheckBox(this);
    chkLoadTipsAtStartup_->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
    cmdNextTip_ = new QPushButton(this);
    cmdNextTip_->setObjectName(QStringLiteral("cmdNextTip"));
    cmdOK_ = new QPushButton(this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);

    put(picture1_, 120, 120, 5445, 2415);
    put(label1_, 690, 180, 4605, 330);
    put(lblTipText_, 480, 660, 4815, 1515);
    put(chkLoadTipsAtStartup_, 120, 2700, 2550, 405);
    put(cmdNextTip_, 2790, 2700, 1320, 405);
    put(cmdOK_, 4245, 2700, 1320, 405);
    setFixedSize(px(kWidth), px(kHeight));

    // The click handler runs on every change of the value, also the one loading makes.
    connect(chkLoadTipsAtStartup_, &QCheckBox::toggled, this, [this](bool on) {
        app_.userSettings.write(kShowTipsKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(cmdNextTip_, &QPushButton::clicked, this, &FrmTip::nextTip);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
}

FrmTip::~FrmTip() = default;

void FrmTip::showModal(AppContext& app, QWidget* parent)
{
    FrmTip tip(app, parent);
    tip.load();
    tip.exec();
}

FrmTip* FrmTip::showModeless(AppContext& app, QWidget* parent)
{
    auto* tip = new FrmTip(app, parent);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->load();
    tip->show();
    return tip;
}

void FrmTip::load()
{
    // 1. Captions.
    setWindowTitle(QStringLiteral("每日一貼    "));
    label1_->setText(QStringLiteral("您知道嗎..."));
    chkLoadTipsAtStartup_->setText(QStringLiteral("在啟動時顯示提示(&S)"));
    cmdNextTip_->setText(QStringLiteral("下一貼(&N)"));
    cmdOK_->setText(QStringLiteral("確定(&R)"));

    // 2. Ticked: the box starts unticked, so this is a change and stores the switch as "1".
    chkLoadTipsAtStartup_->setChecked(true);

    // 3, 4. A generator seeded from the clock, then the tips with a first random one.
    tips_ = std::make_unique<TipBook>(static_cast<std::uint64_t>(app_.desktop->now().toMSecsSinceEpoch()));
    if (tips_->LoadTips(TipFilePath(app_.programFolder)))
        displayCurrentTip();
    else
        lblTipText_->setText(MissingTipFileText());  // 5.

    // 6. Centred on the screen.
    centreOnScreen(this);
}

void FrmTip::nextTip()
{
    tips_->ChooseRandomTip();
    displayCurrentTip();
}

void FrmTip::displayCurrentTip()
{
    if (auto text = tips_->currentText()) lblTipText_->setText(*text);
}

}  // namespace zy
