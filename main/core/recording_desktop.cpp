#include "core/recording_desktop.h"

namespace zy {

void RecordingDesktop::message(const QString& title, const QString& text, MessageIcon icon)
{
    RecordedMessage m{title, text, icon};
    messages << m;
    if (onMessage) onMessage(m);
}

bool RecordingDesktop::ask(const QString& title, const QString& text)
{
    messages << RecordedMessage{title, text, MessageIcon::Question};
    return askAnswers.isEmpty() ? false : askAnswers.takeFirst();
}

std::optional<QString> RecordingDesktop::inputText(const QString&, const QString&, const QString&)
{
    return inputAnswers.isEmpty() ? std::nullopt : inputAnswers.takeFirst();
}

QString RecordingDesktop::openFileName(const QString&, const QString&, const QString&)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString RecordingDesktop::saveFileName(const QString&, const QString&, const QString&)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

std::optional<std::uint32_t> RecordingDesktop::chooseColor(std::uint32_t)
{
    return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.takeFirst();
}

bool RecordingDesktop::openUrl(const QString& target)
{
    openedUrls << target;
    return openSucceeds;
}

bool RecordingDesktop::openInSpreadsheet(const QString& path)
{
    openedSpreadsheets << path;
    return openSucceeds;
}

bool RecordingDesktop::openDocument(const QString& path)
{
    openedUrls << path;
    return openSucceeds;
}

bool RecordingDesktop::openInWordProcessor(const QString& path)
{
    openedDocuments << path;
    return openSucceeds;
}

}  // namespace zy
