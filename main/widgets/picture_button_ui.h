#pragma once
// The picture buttons of the audit window's left margin, with the frame of four lines drawn
// around each: raised under the mouse, sunken while pressed, cleared over the background.

#include <QIcon>
#include <QWidget>

namespace zy {

enum class PictureKind { Batch, CodeQuery, TaxCalculator, ExportRebate, Program };

// Simple drawn icons (no image files).
QPixmap DrawPicture(PictureKind kind, int size, qreal devicePixelRatio = 1.0);
QIcon ProgramIcon();

class PictureButton : public QWidget {
    Q_OBJECT
public:
    PictureButton(PictureKind kind, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

signals:
    void clicked();
    // The mouse moves over the button or presses on it; `pressed`: a mouse button is down.
    void hovered(bool pressed);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PictureKind kind_;
    bool pressed_ = false;
};

// Four lines around a button: top, left, right, bottom.
class HoverFrame {
public:
    // Creates the lines as children of `parent`, named LineN to LineN+3.
    HoverFrame(QWidget* parent, int firstNumber);
    void placeAround(const QRect& buttonGeometry);
    void showRaised() { paint(QPalette::Light, QPalette::Shadow); }
    void showSunken() { paint(QPalette::Shadow, QPalette::Light); }
    // Back to the background colour, so invisible.
    void clear();
    QWidget* line(int i) const { return lines_[i]; }

private:
    void paint(QPalette::ColorRole topLeft, QPalette::ColorRole bottomRight);
    void setColor(QWidget* line, const QColor& c);
    QWidget* lines_[4] = {};
};

}  // namespace zy
