#include "widgets/link_label_ui.h"

#include <QMouseEvent>

namespace zy {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void LinkLabel::setHot(bool hot)
{
    if (hot == hot_) return;
    hot_ = hot;
    QFont f = font();
    f.setBold(hot);
    f.setUnderline(hot);
    setFont(f);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event)
{
    setHot(true);
    emit hovered();
    // Kept here: passed on, the move would reach the window background and undo the effect.
    event->accept();
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) pressed_ = true;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // A click is a press and a release over the label.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

}  // namespace zy
