#pragma once
// A scripted Desktop: records every message with its title and icon, answers dialogs
// from queues the caller fills, and keeps a fixed clock. Used by tests and by zytool.

#include "core/desktop.h"

#include <QList>
#include <functional>

namespace zy {

struct RecordedMessage {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
};

class RecordingDesktop : public Desktop {
public:
    QList<RecordedMessage> messages;
    QStringList statusTexts;  // every status text, in order
    QStringList openedUrls;
    QStringList openedSpreadsheets;
    QStringList openedDocuments;
    QList<bool> askAnswers;  // consumed front first; default false
    QList<std::optional<QString>> inputAnswers;
    QStringList fileAnswers;  // open and save dialogs, front first; default ""
    QList<std::optional<std::uint32_t>> colorAnswers;
    bool openSucceeds = true;
    QDateTime clock = QDateTime(QDate(2004, 6, 1), QTime(9, 30, 0));
    QSize screen = QSize(1920, 1080);
    double dpi = 96.0;
    QString user = QStringLiteral("tester");
    int processEventsCalls = 0;
    // Called for every message as it is recorded (zytool prints them).
    std::function<void(const RecordedMessage&)> onMessage;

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
    bool openDocument(const QString& path) override;  // recorded in openedUrls
    // A program that answers for real (zytool) reads the real clock; a test sets `clock`.
    bool liveClock = false;
    QDateTime now() override { return liveClock ? QDateTime::currentDateTime() : clock; }
    QSize screenSize() override { return screen; }
    double logicalDpi() override { return dpi; }
    QString userName() override { return user; }
    void processEvents() override { ++processEventsCalls; }
    void setStatusText(const QString& text) override { statusTexts << text; }

    QString lastStatus() const { return statusTexts.isEmpty() ? QString() : statusTexts.last(); }

    // Programs asked to start, by name.
    QStringList startedPrograms;
    bool startProgram(const QString& name) override
    {
        startedPrograms << name;
        return openSucceeds;
    }
    // The commodity sheet.
    QString clipboardText;
    void setClipboardText(const QString& text) override { clipboardText = text; }
};

}  // namespace zy
