#include "widgets/picture_button_ui.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>

namespace zy {

namespace {

void DrawBatch(QPainter& p)
{
    // Three stacked sheets with a tick.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    for (int i = 2; i >= 0; --i) {
        p.setBrush(i == 0 ? QColor(255, 255, 255) : QColor(225, 232, 240));
        p.drawRect(QRectF(6 + 3 * i, 4 + 3 * i, 17, 21));
    }
    p.setPen(QPen(QColor(40, 140, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(10, 15), QPointF(14, 20), QPointF(21, 9)}));
}

void DrawCodeQuery(QPainter& p)
{
    // A magnifying glass over lines of a list.
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    for (int y = 7; y <= 25; y += 6) p.drawLine(QPointF(4, y), QPointF(16, y));
    p.setPen(QPen(QColor(30, 70, 160), 3));
    p.setBrush(QColor(200, 225, 255, 180));
    p.drawEllipse(QPointF(18, 14), 8, 8);
    p.setPen(QPen(QColor(90, 60, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 20), QPointF(29, 26));
}

void DrawTaxCalculator(QPainter& p)
{
    // A calculator: display and keys.
    p.setPen(QPen(QColor(50, 50, 50), 1));
    p.setBrush(QColor(90, 100, 115));
    p.drawRoundedRect(QRectF(7, 3, 18, 26), 2, 2);
    p.setBrush(QColor(190, 230, 190));
    p.drawRect(QRectF(10, 6, 12, 6));
    p.setPen(Qt::NoPen);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            p.setBrush(c == 2 && r == 2 ? QColor(230, 120, 40) : QColor(235, 235, 235));
            p.drawRect(QRectF(10 + c * 4.5, 15 + r * 4.5, 3, 3));
        }
}

void DrawExportRebate(QPainter& p)
{
    // A coin with an arrow leaving it.
    p.setPen(QPen(QColor(150, 110, 10), 1.5));
    p.setBrush(QColor(250, 205, 60));
    p.drawEllipse(QPointF(13, 17), 9, 9);
    p.setPen(QPen(QColor(120, 80, 0), 2));
    p.drawLine(QPointF(9, 12), QPointF(13, 17));
    p.drawLine(QPointF(17, 12), QPointF(13, 17));
    p.drawLine(QPointF(13, 17), QPointF(13, 23));
    p.drawLine(QPointF(10, 18), QPointF(16, 18));
    p.setPen(QPen(QColor(200, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(20, 10), QPointF(28, 3));
    p.drawPolyline(QPolygonF({QPointF(23, 3), QPointF(28, 3), QPointF(28, 8)}));
}

// The same picture as the menu icon (packaging/icons/zy2004.svg), on a 32-unit grid: a tariff
// sheet with its rate lines and the checker's seal.
void DrawProgram(QPainter& p)
{
    const QColor navy(0x1d, 0x4e, 0x73), blue(0x24, 0x60, 0x8c), paper(0xfb, 0xfa, 0xf5),
        red(0xb2, 0x3a, 0x2e);
    p.setPen(Qt::NoPen);
    p.setBrush(navy);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5.5, 5.5);
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(1, 1, 30, 15), 5.5, 5.5);
    p.drawRect(QRectF(1, 10.5, 30, 5.5));

    QPainterPath sheet;
    sheet.moveTo(7.5, 5);
    sheet.lineTo(20, 5);
    sheet.lineTo(25, 10);
    sheet.lineTo(25, 27);
    sheet.lineTo(7.5, 27);
    sheet.closeSubpath();
    p.setBrush(paper);
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(20, 5);
    fold.lineTo(20, 10);
    fold.lineTo(25, 10);
    fold.closeSubpath();
    p.setBrush(QColor(0xc9, 0xd3, 0xdc));
    p.drawPath(fold);
    p.setBrush(QColor(0x7f, 0x93, 0xa5));
    p.drawRoundedRect(QRectF(9.75, 7.25, 7.5, 1.75), 0.5, 0.5);
    for (double y : {12.0, 15.0, 18.0}) {
        p.setBrush(navy);
        p.drawRoundedRect(QRectF(9.75, y, 9.25, 1.25), 0.4, 0.4);
        p.setBrush(red);
        p.drawRoundedRect(QRectF(20, y, 3, 1.25), 0.4, 0.4);
    }

    p.setBrush(QColor(0xd9, 0xa2, 0x1b));
    p.drawEllipse(QPointF(22.25, 23), 5.5, 5.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(paper, 0.625));
    p.drawEllipse(QPointF(22.25, 23), 4.375, 4.375);
    p.setPen(QPen(paper, 1.375, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(19.75, 23.125), QPointF(21.625, 25), QPointF(25, 21.25)}));
}

}  // namespace

QPixmap DrawPicture(PictureKind kind, int size, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    switch (kind) {
        case PictureKind::Batch:
            DrawBatch(p);
            break;
        case PictureKind::CodeQuery:
            DrawCodeQuery(p);
            break;
        case PictureKind::TaxCalculator:
            DrawTaxCalculator(p);
            break;
        case PictureKind::ExportRebate:
            DrawExportRebate(p);
            break;
        case PictureKind::Program:
            DrawProgram(p);
            break;
    }
    return pm;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int s : {16, 24, 32, 48, 64}) icon.addPixmap(DrawPicture(PictureKind::Program, s));
    return icon;
}

PictureButton::PictureButton(PictureKind kind, QWidget* parent) : QWidget(parent), kind_(kind)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int side = std::min(width(), height()) - 4;
    QPixmap pm = DrawPicture(kind_, side, devicePixelRatioF());
    if (!isEnabled()) {
        QStyleOption opt;
        opt.initFrom(this);
        pm = style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
    }
    const int shift = pressed_ ? 1 : 0;
    p.drawPixmap((width() - side) / 2 + shift, (height() - side) / 2 + shift, pm);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    emit hovered(event->buttons() != Qt::NoButton);
    event->accept();
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
    emit hovered(true);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    update();
    emit hovered(false);
    if (click) emit clicked();
}

HoverFrame::HoverFrame(QWidget* parent, int firstNumber)
{
    for (int i = 0; i < 4; ++i) {
        lines_[i] = new QWidget(parent);
        lines_[i]->setObjectName(QStringLiteral("Line%1").arg(firstNumber + i));
        lines_[i]->setAutoFillBackground(true);
        lines_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    clear();
}

void HoverFrame::placeAround(const QRect& g)
{
    // top, left, right, bottom; one pixel outside the button
    lines_[0]->setGeometry(g.left() - 1, g.top() - 1, g.width() + 2, 1);
    lines_[1]->setGeometry(g.left() - 1, g.top() - 1, 1, g.height() + 2);
    lines_[2]->setGeometry(g.right() + 1, g.top() - 1, 1, g.height() + 2);
    lines_[3]->setGeometry(g.left() - 1, g.bottom() + 1, g.width() + 2, 1);
}

void HoverFrame::setColor(QWidget* line, const QColor& c)
{
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, c);
    line->setPalette(pal);
}

void HoverFrame::paint(QPalette::ColorRole topLeft, QPalette::ColorRole bottomRight)
{
    const QPalette& pal = lines_[0]->parentWidget()->palette();
    setColor(lines_[0], pal.color(topLeft));
    setColor(lines_[1], pal.color(topLeft));
    setColor(lines_[2], pal.color(bottomRight));
    setColor(lines_[3], pal.color(bottomRight));
}

void HoverFrame::clear()
{
    const QColor bg = lines_[0]->parentWidget()->palette().color(QPalette::Window);
    for (QWidget* l : lines_) setColor(l, bg);
}

}  // namespace zy
