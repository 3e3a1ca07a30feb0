#pragma once
// The real Desktop: Qt message boxes, dialogs and the desktop services.

#include "core/desktop.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QWidget;

namespace zy {

// False when the desktop plainly has no application for the file's type; true when it has
// one or cannot tell.
bool DesktopHasApplicationFor(const QString& path);

class QtDesktop : public Desktop {
public:
    // Panel-1 labels of the main windows' status bars; setStatusText writes all of them.
    void addStatusPanel(QLabel* panel);
    void setParentWindow(QWidget* w) { parent_ = w; }

    void message(const QString& title, const QString& text, MessageIcon icon) override;
    bool ask(const QString& title, const QString& text) override;
    std::optional<QString> inputText(const QString& title, const QString& prompt,
                                     const QString& initial) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& filter) override;
    std::optional<std::uint32_t> chooseColor(std::uint32_t initial) override;
    bool openUrl(const QString& target) override;
    bool openInSpreadsheet(const QString& path) override;
    bool openInWordProcessor(const QString& path) override;
    bool openDocument(const QString& path) override;
    QDateTime now() override;
    QSize screenSize() override;
    double logicalDpi() override;
    QString userName() override;
    void processEvents() override;
    void setStatusText(const QString& text) override;
    bool startProgram(const QString& name) override;

    // The commodity sheet.
    void setClipboardText(const QString& text) override;

private:
    QList<QPointer<QLabel>> panels_;
    QPointer<QWidget> parent_;
};

}  // namespace zy
