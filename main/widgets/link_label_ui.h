#pragma once
// A label used as a link: blue, with the link pointer; bold and underlined once the mouse
// moves over it, plain again when the window tells it (the mouse over the background).

#include <QLabel>

namespace zy {

class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

    void setHot(bool hot);
    bool isHot() const { return hot_; }

signals:
    void clicked();
    void hovered();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool hot_ = false;
    bool pressed_ = false;
};

}  // namespace zy
