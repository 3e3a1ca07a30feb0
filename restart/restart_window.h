#pragma once
// FrmRestart: the notice rezy shows before it starts the main program again.

#include <QDialog>
#include <QTimer>

class QLabel;

namespace rezy {

// The main program's file name beside rezy.
QString MainProgramName();

// The lock that lets only one rezy of a user run for a program folder.
QString LockPath(const QString& programFolder);

class FrmRestart : public QDialog {
    Q_OBJECT
public:
    // programFolder: where the main program lies; intervalMs: 4800 in the program.
    FrmRestart(QString programFolder, int intervalMs, QWidget* parent = nullptr);

    QTimer* timer() { return &timer_; }

Q_SIGNALS:
    // Emitted once the main program was asked to start (whether that worked or not).
    void finishedRestart(bool started);

protected:
    // The notice has no button: Esc does nothing, and closing it starts the main program at
    // once, so that rezy never ends without starting it.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fire();

    QString folder_;
    QLabel* label_ = nullptr;
    QTimer timer_;
    bool fired_ = false;
};

}  // namespace rezy
