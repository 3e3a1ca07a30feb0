#pragma once
// The skeleton every window shares: twips turned into pixels at the screen's dpi, centring on
// the screen, the code box's font, and the hand-over between the two main windows.

#include "core/records.h"

#include <QFont>
#include <QSize>

class QWidget;

namespace zy {

// Controls placed in twips, as the window was drawn.
class TwipsPlacer {
public:
    explicit TwipsPlacer(double dpi) : dpi_(dpi) {}
    int px(double twips) const;
    void put(QWidget* w, double left, double top, double width, double height) const;

private:
    double dpi_;
};

void CentreOnScreen(QWidget* w, QSize screen);

// The big black code box font of the windows that take a commodity code.
QFont CodeBoxFont(double points);

// Twips of the window's current size, for the geometry record.
int WidgetTwipsWidth(const QWidget* w, double dpi);
int WidgetTwipsHeight(const QWidget* w, double dpi);

// The hand-over between the two main windows: `to` takes the state of `from` (restored or
// maximised) when they differ and `from` is not minimised; `from`'s left and top go into
// the geometry record; `to`, when normal, takes that place and `from`'s size; then `to`
// shows and `from` hides.
void HandOverWindow(QWidget* from, QWidget* to, WindowGeometry& geometry, double dpi);

}  // namespace zy
