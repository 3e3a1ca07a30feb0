#include "window_test_support.h"

#include "support/engine_answers.h"

#include "audit/audit_engine.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>

namespace zytest {

WindowRun::WindowRun()
{
    BuildFixture(QStringLiteral("windows"), dir.path());
    app.programFolder = dir.path() + QLatin1Char('/');
    app.desktop = &desktop;
    app.db.open(app.programFolder);
    app.categoryList = app.db.query(QStringLiteral("select * from list8"));
    app.records.displaySettings.text = {QStringLiteral("Noto Sans CJK TC"), 10, 0, 0, kConfiguredColor};
    app.records.displaySettings.list = {QStringLiteral("DejaVu Sans"), 12, 0, 0, 0};
    app.records.windowGeometry = {0, 0, 10000, 7200};
}

WindowRun::~WindowRun() = default;

int WindowRun::audits() const
{
    return static_cast<int>(desktop.statusTexts.count(QStringLiteral("正在審核，請稍候...")));
}

QString WindowRun::engineReport(const QString& code, const QString& trade, bool isNew, bool importing,
                                bool specialZone, const QString& origin)
{
    return zy::AuditEngine(app.db, app.categoryList)
        .AuditCode(code, AuditAnswers::Choices(trade, isNew, importing, specialZone, origin),
                   app.records.displaySettings.text.color)
        .reportText;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

int ContentWidth(const QTableView* grid, int column)
{
    return static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(column);
}

void DragColumnEdge(QHeaderView* header, int column, int dx)
{
    QWidget* vp = header->viewport();
    const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                      header->height() / 2);
    auto send = [vp](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, vp->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(QEvent::MouseMove, from + QPoint(dx * step / 4, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

}  // namespace zytest
