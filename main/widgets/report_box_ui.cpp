#include "widgets/report_box_ui.h"

#include <QColor>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>

namespace zy {

QColor ColorFromValue(std::uint32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void ApplyFontSetting(QWidget* w, const FontSetting& s, int sizeDelta)
{
    QFont f = w->font();
    if (!s.face.isEmpty()) f.setFamilies({s.face});
    if (s.size + sizeDelta > 0) f.setPointSize(s.size + sizeDelta);
    f.setBold(s.bold != 0);
    f.setItalic(s.italic != 0);
    w->setFont(f);
}

void ApplyTextColor(QWidget* w, std::uint32_t value)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Text, ColorFromValue(value));
    w->setPalette(pal);
}

void ShowReport(QPlainTextEdit* box, const QString& reportText, std::uint32_t color)
{
    QString text = reportText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box->setPlainText(text);
    ApplyTextColor(box, color);
}

QString ReportText(const QPlainTextEdit* box)
{
    return box->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

bool HandleReportKey(const QKeyEvent* event, const QString& report, const ReportHooks& hooks)
{
    if (!(event->modifiers() & Qt::ControlModifier) || report.trimmed().isEmpty()) return false;
    if (event->key() == Qt::Key_P) {
        if (hooks.print) hooks.print(report);
        return true;
    }
    if (event->key() == Qt::Key_W) {
        if (hooks.toWord) hooks.toWord(report);
        return true;
    }
    return false;
}

KeyPreview::KeyPreview(QWidget* window, std::function<bool(QKeyEvent*)> handler)
    : QObject(window), window_(window), handler_(std::move(handler))
{
    window->installEventFilter(this);
    for (QWidget* w : window->findChildren<QWidget*>()) w->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // Pop-ups of the window's controls (an open drop-down list) keep their keys.
    if (static_cast<QWidget*>(watched)->window() != window_) return false;
    return handler_(static_cast<QKeyEvent*>(event));
}

}  // namespace zy
