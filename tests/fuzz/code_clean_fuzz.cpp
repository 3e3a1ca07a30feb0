// Code cleaning and what follows it: a typed code loses its full stops, blanks and
// apostrophes and nothing else; the audit of whatever remains answers with a report or a
// message, never a failure, on a small tariff.

#include "audit/audit_engine.h"
#include "core/recording_desktop.h"
#include "core/tariff_build.h"
#include "core/text_util.h"
#include "fuzz_support.h"

using namespace zy;

namespace {

struct Run {
    TariffConnection db;
    RecordingDesktop desktop;
    QueryCursor categories;
    std::unique_ptr<AuditEngine> engine;

    Run()
    {
        const QString folder = zyfuzz::Folder().path();
        if (!BuildTariffDatabase(QStringLiteral(ZY_FIXTURES "/audit"), folder + QStringLiteral("/Ftzy41.zyt"))
                 .ok ||
            !db.open(folder))
            zyfuzz::Fail(QStringLiteral("fixture tariff"));
        categories = db.query(QStringLiteral("select * from list8"));
        engine = std::make_unique<AuditEngine>(db, categories);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Run run;
    FuzzedDataProvider in(data, size);
    const QString typed = zyfuzz::Units(in, 16);
    const QString trade = zyfuzz::Units(in, 12);
    const QString origin = zyfuzz::Units(in, 6);

    QString expected;
    for (QChar c : typed)
        if (c != QLatin1Char('.') && c != QLatin1Char(' ') && c != QLatin1Char('\'')) expected += c;
    const QString cleaned = CleanCode(typed);
    zyfuzz::Check(cleaned == expected, QStringLiteral("cleaned '%1' to '%2'").arg(typed, cleaned));
    zyfuzz::Check(CleanCode(cleaned) == cleaned, QStringLiteral("cleaning twice changes"));

    AuditChoices choices;
    choices.tradeMode = trade;
    choices.isNew = in.ConsumeBool();
    choices.importing = in.ConsumeBool();
    choices.specialZone = in.ConsumeBool();
    choices.origin = origin;
    const AuditReport report = run.engine->AuditCode(typed, choices, 0);
    zyfuzz::Check(!report.reportText.isEmpty() || !report.messages.isEmpty(),
                  QStringLiteral("audit of '%1' gave neither report nor message").arg(typed));
    run.engine->AuditBatchRow(typed, choices, QString(), QString());
    return 0;
}
