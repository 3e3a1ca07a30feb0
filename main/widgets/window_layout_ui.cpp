#include "widgets/window_layout_ui.h"

#include "core/twips.h"

#include <QWidget>
#include <QWindow>

namespace zy {

double WindowSkeleton::dpi() const
{
    return skeletonApp_.desktop ? skeletonApp_.desktop->logicalDpi() : 96.0;
}

int WindowSkeleton::px(double twips) const
{
    return TwipsToPixels(twips, dpi());
}

void WindowSkeleton::put(QWidget* w, double left, double top, double width, double height) const
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

void WindowSkeleton::centreOnScreen(QWidget* window) const
{
    const QSize screen = skeletonApp_.desktop->screenSize();
    window->move((screen.width() - window->width()) / 2, (screen.height() - window->height()) / 2);
}

QFont CodeBoxFont(double points)
{
    QFont font(QStringLiteral("Arial Black"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setWeight(QFont::Black);
    return font;
}

int WidgetTwipsWidth(const QWidget* w, double dpi)
{
    return PixelsToTwips(w->width(), dpi);
}
int WidgetTwipsHeight(const QWidget* w, double dpi)
{
    return PixelsToTwips(w->height(), dpi);
}

void HandOverWindow(QWidget* from, QWidget* to, WindowGeometry& geometry, double dpi)
{
    const Qt::WindowStates kinds = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const Qt::WindowStates fromState = from->windowState() & kinds;
    // A window waiting minimised comes back to its own place and size.
    const bool toWasMinimised = to->isMinimized();
    if (fromState != (to->windowState() & kinds) && !from->isMinimized()) {
        if (fromState == Qt::WindowNoState)
            to->setWindowState(to->windowState() & ~kinds);
        else if (from->isMaximized())
            to->setWindowState((to->windowState() & ~kinds) | Qt::WindowMaximized);
    }
    // Both windows are placed by their frame's top left corner (what the user sees move)
    // and sized by their inner area; the frame is the window manager's and the same for both.
    geometry.left = KeepTwips(geometry.left, from->x(), dpi);
    geometry.top = KeepTwips(geometry.top, from->y(), dpi);
    if (!(to->windowState() & kinds) && !toWasMinimised) {
        to->resize(from->size());
        // A hidden window's frame is not known to the toolkit, which then misplaces it by
        // the frame's size; placing the frame itself keeps it where the other one was.
        const QPoint place = from->pos();
        to->move(place);
        if (QWindow* handle = to->windowHandle()) handle->setFramePosition(place);
    }
    to->show();
    from->hide();
}

}  // namespace zy
