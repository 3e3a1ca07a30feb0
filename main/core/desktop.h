#pragma once
// Every place where the program talks to the person or to the desktop goes through
// this interface: the windows supply the real one, tests and zytool their own.

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace zy {

enum class MessageIcon { None, Information, Warning, Critical, Question };

class Desktop {
public:
    virtual ~Desktop() = default;

    // A modal message box with an OK button. An empty title means the program's default title.
    virtual void message(const QString& title, const QString& text, MessageIcon icon = MessageIcon::None) = 0;
    // Yes/No question; true for Yes.
    virtual bool ask(const QString& title, const QString& text) = 0;
    // Input box; nullopt when cancelled.
    virtual std::optional<QString> inputText(const QString& title, const QString& prompt,
                                             const QString& initial) = 0;

    // Common dialogs; an empty result means cancelled.
    virtual QString openFileName(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual std::optional<std::uint32_t> chooseColor(std::uint32_t initial) = 0;

    // Hands a file, folder, web or mail address to the desktop. False when nothing took it.
    virtual bool openUrl(const QString& target) = 0;
    // Opens a workbook in the spreadsheet application; false when none could be started.
    virtual bool openInSpreadsheet(const QString& path) = 0;
    // Opens a document in the word processor as a new document; false on failure.
    virtual bool openInWordProcessor(const QString& path) = 0;
    // Opens a file for reading with the desktop's application for its type (the help page);
    // false when the file is missing or no application is there for it.
    virtual bool openDocument(const QString& path) = 0;

    virtual QDateTime now() = 0;
    // Screen size in pixels and its logical dpi, for twips conversions.
    virtual QSize screenSize() = 0;
    virtual double logicalDpi() = 0;
    virtual QString userName() = 0;
    virtual void processEvents() = 0;

    // Panel 1 of the status bars of both main windows.
    virtual void setStatusText(const QString& text) = 0;

    // Starts a program that lies beside this one (by its name without suffix), not waiting for it.
    virtual bool startProgram(const QString& name) = 0;
    // The commodity sheet: puts text on the clipboard.
    virtual void setClipboardText(const QString& text) = 0;
};

}  // namespace zy
