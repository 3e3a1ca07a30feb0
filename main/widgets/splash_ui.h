#pragma once
// frmS: the splash window shown while the program starts.

#include <QWidget>

class QLabel;

namespace zy {

class FrmS : public QWidget {
    Q_OBJECT
public:
    FrmS(const QString& webSite, const QString& supportMail, double dpi, QSize screenPixels);
    // txtNOW: the loading step, painted at once.
    void setStatus(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* txtNow_ = nullptr;
    double dpi_;
};

}  // namespace zy
