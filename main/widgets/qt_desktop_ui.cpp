#include "widgets/qt_desktop_ui.h"

#include "core/records.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace zy {

namespace {

QUrl ToUrl(const QString& target)
{
    // Files and folders by path; anything with a scheme (http:, mailto:) as written.
    if (QFileInfo::exists(target)) return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    QUrl url(target, QUrl::TolerantMode);
    if (url.scheme().size() > 1) return url;
    return QUrl::fromLocalFile(target);
}

// Boxes and dialogs open over the modal dialog the user is working in, if any.
QWidget* Owner(QWidget* mainWindow)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : mainWindow;
}

}  // namespace

void QtDesktop::addStatusPanel(QLabel* panel)
{
    panels_ << panel;
}

void QtDesktop::message(const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox::Icon i = QMessageBox::NoIcon;
    switch (icon) {
        case MessageIcon::Information:
            i = QMessageBox::Information;
            break;
        case MessageIcon::Warning:
            i = QMessageBox::Warning;
            break;
        case MessageIcon::Critical:
            i = QMessageBox::Critical;
            break;
        case MessageIcon::Question:
            i = QMessageBox::Question;
            break;
        case MessageIcon::None:
            break;
    }
    QMessageBox box(i, title.isEmpty() ? kDefaultTitle : title, text, QMessageBox::Ok, Owner(parent_));
    if (!parent_) box.setWindowFlag(Qt::WindowStaysOnTopHint);  // above the splash window, which stays on top
    // A short text would make the box narrower than its title; the window manager then cuts
    // the title off. Room for the title and the frame's buttons:
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + box.logicalDpiX() * 5 / 4;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
    }
    box.exec();
}

bool QtDesktop::ask(const QString& title, const QString& text)
{
    return QMessageBox::question(Owner(parent_), title.isEmpty() ? kDefaultTitle : title, text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> QtDesktop::inputText(const QString& title, const QString& prompt,
                                            const QString& initial)
{
    bool ok = false;
    QString v = QInputDialog::getText(Owner(parent_), title.isEmpty() ? kDefaultTitle : title, prompt,
                                      QLineEdit::Normal, initial, &ok);
    return ok ? std::optional<QString>(v) : std::nullopt;
}

QString QtDesktop::openFileName(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(Owner(parent_), title, folder, filter);
}

QString QtDesktop::saveFileName(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(Owner(parent_), title, folder, filter);
}

std::optional<std::uint32_t> QtDesktop::chooseColor(std::uint32_t initial)
{
    const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    const QColor c = QColorDialog::getColor(start, Owner(parent_));
    if (!c.isValid()) return std::nullopt;
    return static_cast<std::uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

bool QtDesktop::openUrl(const QString& target)
{
    return QDesktopServices::openUrl(ToUrl(target));
}

bool QtDesktop::openDocument(const QString& path)
{
    // The opener is left to open it and cannot say that nothing did: ask first.
    return QFileInfo(path).isFile() && DesktopHasApplicationFor(path) && openUrl(path);
}

bool DesktopHasApplicationFor(const QString& path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The opener is started and left alone, so it cannot say that it found no application;
    // xdg-mime answers from the same associations that xdg-open uses.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty()) return true;
    QProcess query;
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"),
                       QMimeDatabase().mimeTypeForFile(path).name()});
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit) {
        query.kill();
        query.waitForFinished(1000);
        return true;  // no answer: the opening decides
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool QtDesktop::openInSpreadsheet(const QString& path)
{
    return DesktopHasApplicationFor(path) && openUrl(path);
}

bool QtDesktop::openInWordProcessor(const QString& path)
{
    return openUrl(path);
}

QDateTime QtDesktop::now()
{
    return QDateTime::currentDateTime();
}

QSize QtDesktop::screenSize()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size() : QSize(1024, 768);
}

double QtDesktop::logicalDpi()
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
}

QString QtDesktop::userName()
{
#ifdef Q_OS_UNIX
    // The login's full name when the system has one (the first field of its comment).
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_gecos) {
        const QString full = QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        if (!full.isEmpty()) return full;
    }
#endif
    QString u = qEnvironmentVariable("USER");
    return u.isEmpty() ? qEnvironmentVariable("USERNAME") : u;
}

void QtDesktop::processEvents()
{
    QCoreApplication::processEvents();
}

void QtDesktop::setStatusText(const QString& text)
{
    for (const auto& p : panels_)
        if (p) p->setText(text);
}

bool QtDesktop::startProgram(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath();
#ifdef Q_OS_WIN
    const QString file = name + QStringLiteral(".exe");
#else
    const QString file = name;
#endif
    return QProcess::startDetached(QDir(folder).filePath(file), {}, folder);
}

void QtDesktop::setClipboardText(const QString& text)
{
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
}

}  // namespace zy
