// zytool: the command line over the engine.

#include "zytool.h"

#include "core/program_version.h"
#include "core/settings_file.h"
#include "core/user_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <map>

namespace zytool {

bool Context::openDatabase()
{
    if (!QFileInfo(dbPath).isFile()) {
        std::fprintf(stderr, "zytool: %s: no such database\n", U8(QDir::toNativeSeparators(dbPath)));
        return false;
    }
    if (!db.openFile(dbPath)) {
        std::fprintf(stderr, "zytool: %s\n", U8(db.lastError()));
        return false;
    }
    try {
        db.query(QStringLiteral("select count(*) from zy"));
    } catch (const zy::DbError& e) {
        std::fprintf(stderr, "zytool: %s: %s\n", U8(QDir::toNativeSeparators(dbPath)), U8(e.description()));
        return false;
    }
    return true;
}

int Usage(const QString& text)
{
    std::fprintf(stderr, "zytool: %s\n", U8(text));
    return kUsage;
}

void Print(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

std::optional<QString> TakeOption(QStringList& args, const QString& name, bool* bad)
{
    const int i = args.indexOf(name);
    if (i < 0) return std::nullopt;
    if (i + 1 >= args.size()) {
        *bad = true;
        args.removeAt(i);
        return std::nullopt;
    }
    QString v = args.at(i + 1);
    args.remove(i, 2);
    return v;
}

void PrintJson(const QJsonObject& object)
{
    const QByteArray bytes = JsonText(object);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

bool TakeFlag(QStringList& args, const QString& name)
{
    return args.removeAll(name) > 0;
}

}  // namespace zytool

namespace {

const char* kHelp =
    "usage: zytool [--folder DIR] [--db FILE] COMMAND ...\n"
    "       zytool --version | --help\n"
    "  build-db DATA_DIR OUT_FILE\n"
    "  make-workbooks DIR\n"
    "  audit CODE [--trade TEXT] [--used] [--export] [--special-zone | --other-area] [--origin NAME] "
    "[--json]\n"
    "  tax CODE --quantity Q [--quantity2 Q2] --unit-value V [--origin NAME] [--export] [--json]\n"
    "  calc CODE --terms CIF|FOB|C&F|C&I --price P --quantity Q [--quantity2 Q2] [--freight F] [--insurance "
    "I] [--exchange X]\n"
    "       [--origin NAME] [--export] [--json]\n"
    "  search TEXT [--class] [--json]\n"
    "  rebate [--code C] [--name N] [--json]\n"
    "  batch --input FILE [--trade TEXT] [--export] [--special-zone] [--no-tax]\n"
    "  sheet CODE [--origin NAME] [--json]\n"
    "  serve [--listen HOST:PORT] [--token-file FILE]\n";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace zytool;
    QStringList args = app.arguments().mid(1);

    Context ctx;
    bool folderGiven = false;
    bool bad = false;
    // Global options stand before the command.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if ((opt == QLatin1String("--folder") || opt == QLatin1String("--db")) && !args.isEmpty()) {
            (opt == QLatin1String("--folder") ? ctx.folder : ctx.dbPath) = args.takeFirst();
            folderGiven = folderGiven || opt == QLatin1String("--folder");
        } else if (opt == QLatin1String("--help")) {
            std::fputs(kHelp, stdout);
            return kOk;
        } else if (opt == QLatin1String("--version")) {
            std::printf("zytool %s\n", zy::kVersionText);
            return kOk;
        } else {
            bad = true;
            break;
        }
    }
    if (bad || args.isEmpty()) {
        std::fputs(kHelp, stderr);
        return kUsage;
    }
    static const std::map<QString, Command> commands = {
        {QStringLiteral("build-db"), &BuildDb},
        {QStringLiteral("make-workbooks"), &MakeWorkbooks},
        {QStringLiteral("audit"), &Audit},
        {QStringLiteral("tax"), &Tax},
        {QStringLiteral("calc"), &Calc},
        {QStringLiteral("search"), &Search},
        {QStringLiteral("rebate"), &Rebate},
        {QStringLiteral("batch"), &Batch},
        {QStringLiteral("read-sheet"), &ReadSheet},
        {QStringLiteral("sheet"), &Sheet},
        {QStringLiteral("serve"), &Serve},
    };
    const QString name = args.takeFirst();
    auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "zytool: unknown command \"%s\"\n%s", U8(name), kHelp);
        return kUsage;
    }
    // These work on the files they are given, never on a program folder.
    static const QStringList folderless = {QStringLiteral("build-db"), QStringLiteral("make-workbooks"),
                                           QStringLiteral("read-sheet")};
    if (!folderGiven) {
        ctx.folder = QCoreApplication::applicationDirPath();
        if (!folderless.contains(name)) {
            const zy::ProgramFolder chosen = zy::ChooseProgramFolder(ctx.folder);
            if (!chosen.error.isEmpty()) {
                std::fprintf(stderr, "zytool: %s\n", U8(chosen.error));
                return kUsage;
            }
            ctx.folder = chosen.folder;
        }
    }
    if (ctx.dbPath.isEmpty()) ctx.dbPath = QDir(ctx.folder).filePath(zy::TariffConnection::fileName());
    bool colorOk = false;
    const uint color = zy::ReadSetting(ctx.folder, QStringLiteral("TXTfont"), QStringLiteral("txtcolor"),
                                       QStringLiteral("0"))
                           .toUInt(&colorOk);
    ctx.reportColor = colorOk ? color : 0;
    ctx.desktop.onMessage = [](const zy::RecordedMessage& m) {
        std::fprintf(stderr, "%s: %s\n", U8(m.title.isEmpty() ? zy::kDefaultTitle : m.title), U8(m.text));
    };

    return it->second(ctx, args);
}
