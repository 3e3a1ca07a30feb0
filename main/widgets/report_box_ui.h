#pragma once
// What the audit windows share around their report boxes: showing a CR LF report in its
// colour, fonts from the display settings, the report output keys and the key preview.

#include "core/app_context.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QKeyEvent;
class QPlainTextEdit;
class QWidget;

namespace zy {

// Colours are stored with red in the low byte.
QColor ColorFromValue(std::uint32_t value);

// Face, size (plus sizeDelta points), bold and italic of a font group.
void ApplyFontSetting(QWidget* w, const FontSetting& s, int sizeDelta = 0);
void ApplyTextColor(QWidget* w, std::uint32_t value);

// Reports have CR LF line ends; the box holds plain lines and gives them back with CR LF.
void ShowReport(QPlainTextEdit* box, const QString& reportText, std::uint32_t color);
QString ReportText(const QPlainTextEdit* box);

// The report output routines (save to a text file, print, word processor) as a window calls
// them; tests put their own in.
struct ReportHooks {
    std::function<void(const QString&)> save;
    std::function<void(const QString&)> print;
    std::function<void(const QString&)> toWord;
};

// Ctrl+P prints and Ctrl+W goes to the word processor, each only with a report that is not
// empty after trimming; true when the key was used (and is to be swallowed).
bool HandleReportKey(const QKeyEvent* event, const QString& report, const ReportHooks& hooks);

// Key preview: the window's handler sees every key pressed in the window's widgets before the
// widget does, and swallows it by returning true.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    KeyPreview(QWidget* window, std::function<bool(QKeyEvent*)> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<bool(QKeyEvent*)> handler_;
};

}  // namespace zy
