#include "window_test_support.h"

#include "audit/audit_engine.h"

#include <QComboBox>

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
    zy::Records records;
    records.displaySettings = app.records.displaySettings;
    zy::RecordingDesktop quiet;
    zy::AuditEngine(app.db, records, quiet, app.categoryList)
        .AuditCode(code, trade, isNew, importing, specialZone, origin);
    return records.auditResult.reportText;
}

QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

}  // namespace zytest
