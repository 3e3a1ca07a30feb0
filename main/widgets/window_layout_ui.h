#pragma once
// The skeleton every window shares: twips turned into pixels at the screen's dpi, centring on
// the screen, the code box's font, and the hand-over between the two main windows.

#include "core/app_context.h"
#include "core/records.h"

#include <QFont>
#include <QSize>

class QWidget;

namespace zy {

// A window drawn in twips: its controls placed at the screen's dpi, the window centred on the
// screen. Windows take it as a second base beside their Qt class.
class WindowSkeleton {
public:
    explicit WindowSkeleton(AppContext& app) : skeletonApp_(app) {}

protected:
    double dpi() const;
    int px(double twips) const;
    void put(QWidget* w, double left, double top, double width, double height) const;
    void centreOnScreen(QWidget* window) const;

private:
    AppContext& skeletonApp_;
};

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
