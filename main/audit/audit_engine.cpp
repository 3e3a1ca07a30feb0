#include "audit/audit_engine.h"

#include "core/origin_resolver.h"

#include "core/controlled_goods.h"
#include "core/remedies.h"
#include "core/tariff_lines.h"
#include "core/text_util.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

namespace zy {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("    ");
const QString kAuditing = QStringLiteral("正在審核，請稍候...");
const QString kReady = QStringLiteral("Ready...");
const QString kSeparator = QStringLiteral("- - - - - - - - - - - - - - - - - - - :)");
const QString kNotFound = QStringLiteral(
    "很抱歉！沒有找到您輸入的商品編碼！請檢查您輸入的商品編碼是否有誤！或者與軟體發展商聯繫！");

// A control code or an addmark character and the document it adds.
struct CodeDocument {
    char16_t code;
    const char16_t* text;
};

// Control codes that only add one customs document.
constexpr CodeDocument kCustomsRules[] = {
    {u'2', u"進口許可證 (轎車用)、"},
    {u'3', u"敏感物項出口許可證、"},
    {u'4', u"出口許可證、"},
    {u'5', u"定向出口商品許可證、"},
    {u'a', u"請審查預核簽章、"},
    {u'B', u"出境貨物通關單、"},
    {u'D', u"出/入境貨物通關單(毛坯鑽石用)、"},
    {u'F', u"瀕危物種進出口允許證、"},
    {u'G', u"被動出口配額證、"},
    {u'I', u"精神藥物進(出)口準許證、"},
    {u'J', u"金產品出口證或人總行進口批件、"},
    {u'N', u"機電產品進口許可證、"},
    {u'O', u"自動進口許可證(新舊機電產品)、"},
    {u'P', u"進口廢物批準證書、"},
    {u'Q', u"進口藥品通關單、"},
    {u'r', u"預歸類標誌、"},
    {u'S', u"進出口農藥登記證明、"},
    {u's', u"適用ITA稅率商品用途認定證明、"},
    {u'T', u"銀行調運外幣現鈔進出境許可證、"},
    {u't', u"關稅配額證明、"},
    {u'U', u"白銀進口準許證、"},
    {u'u', u"進口許可證(加工貿易,保稅)、"},
    {u'W', u"麻醉藥品進出口準許證、"},
    {u'X', u"有毒化學品環境管理放行通知單、"},
    {u'x', u"出口許可證(加工貿易)、"},
    {u'y', u"出口許可證(邊境小額貿易)、"},
    {u'Y', u"原產地證明、"},
    {u'Z', u"進口音像製品批準單或節目提取單、"},
};

// Other departments' documents of control code "1"; the last one has no "、".
constexpr CodeDocument kImportLicenceDocs[] = {
    {u'b', u"易制毒化學品進口批復單、"}, {u'c', u"受控消耗臭氧層物質進口審批單、"},
    {u'd', u"監控化學品進口核準件、"},   {u'e', u"新聞出版署相關批件、"},
    {u'H', u"進口配額證明(天然橡膠)、"}, {u'i', u"進口配額證明(重要工業品)、"},
    {u'1', u"進口配額證明(機電產品)"},
};
// Inspection documents of control codes "A" and "C".
constexpr CodeDocument kFilingDocs[] = {
    {u'j', u"進出口電池產品備案書、"},
    {u'f', u"進口塗料備案書、"},
};

QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

void AppendMarkDocuments(QString& list, const QString& addmark, const CodeDocument* begin,
                         const CodeDocument* end)
{
    for (const CodeDocument* d = begin; d != end; ++d)
        if (addmark.contains(QChar(d->code))) list += Text(d->text);
}

// Length without leading and trailing blanks (blanks only, as the marks are read).
int LengthWithoutBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == u' ') ++from;
    while (to > from && text.at(to - 1) == u' ') --to;
    return static_cast<int>(to - from);
}

int ChapterNumber(const QString& chapter)
{
    bool ok = false;
    const int n = chapter.trimmed().toInt(&ok);
    if (!ok) throw DbError(QStringLiteral("類型不符：%1").arg(chapter));
    return n;
}

bool StartsWithSpecialMode(const QString& tradeModeText)
{
    const QString code = tradeModeText.left(4);
    return code == QLatin1String("2025") || code == QLatin1String("2225");
}

const QString kUsedMachinery2004 = QStringLiteral(
    "進口舊機電產品免裝運前預檢驗證明書 "
    "或者進口舊機電產品裝運前預檢驗備案書和舊機電產品裝運前預檢驗證書#2、");
const QString kNote2_2004 =
    QStringLiteral("#2提示：進口前辦理進口舊機電產品備案，於裝運前需辦理裝運前預檢驗");

// A letter the letter table does not know is named, never dropped.
QString UnknownLetter(QChar code)
{
    return QStringLiteral("監管證件代碼") + code + QStringLiteral("（代碼表未收錄，請向海關查詢）、");
}

QString DirectionWording(bool importing)
{
    return importing ? QStringLiteral(" 貿易方式 進口 ！") : QStringLiteral(" 貿易方式 出口 ！");
}

// A catalogue's code is the one mark character. Compared in place: this runs for every mark of
// every line against every catalogue.
bool IsCatalogueCode(const QVariant& cell, QChar mark)
{
    if (cell.typeId() == QMetaType::QString) {
        const QString& code = *static_cast<const QString*>(cell.constData());
        return code.size() == 1 && code.at(0) == mark;
    }
    const QString code = cell.toString();
    return code.size() == 1 && code.at(0) == mark;
}

}  // namespace

void AuditEngine::ShowDbError(const DbError& e)
{
    messages_ << EngineMessage{kAppTitle, e.description(), MessageIcon::None};
}

QueryCursor AuditEngine::Lookup(const QString& sql, const QVariantList& params)
{
    return db_.lookup(sql, params);
}

namespace {

// Every column of a line, and its quota mark for the name.
QString LineColumnsWithQuotaMark()
{
    return QStringLiteral("*, ") + QuotaMarkSql(QStringLiteral("zy")) + QStringLiteral(" as quota_mark");
}

}  // namespace

QueryCursor AuditEngine::FindLines(const QString& code)
{
    return FindTariffLines(db_, code,
                           code.size() < 8    ? LineMatch::Prefix
                           : code.size() < 10 ? LineMatch::Heading8
                                              : LineMatch::Exact,
                           LineColumnsWithQuotaMark());
}

AuditReport AuditEngine::AuditCode(const QString& codeText, const AuditChoices& choices,
                                   std::uint32_t configuredColor)
{
    const QString& tradeModeText = choices.tradeMode;
    const QString& originText = choices.origin;
    const bool isNew = choices.isNew;
    const bool importing = choices.importing;
    result_ = AuditResult();
    result_.reportColor = configuredColor;
    messages_.clear();
    docs_ = DocumentLists();
    AuditResult& result = result_;
    const auto report = [&](bool completed) {
        AuditReport r;
        static_cast<AuditResult&>(r) = result_;
        r.documents = docs_;
        r.messages = messages_;
        r.completed = completed;
        return r;
    };

    const QString code = CleanCode(codeText);
    if (code.size() > 10) {
        messages_ << EngineMessage{QString(), QStringLiteral("很抱歉!您輸入的商品編碼位元數有誤!")};
        return report(false);
    }
    if (code.size() < 4) {
        messages_ << EngineMessage{kAppTitle, QStringLiteral("對不起！編碼最少要四位元")};
        return report(false);
    }

    try {
        QueryCursor lines = FindLines(code);
        // The body grows in the report itself: after a failure it holds the blocks built so far.
        QString& body = result.reportText;
        if (lines.atEnd()) body = kCrLf + kIndent + kNotFound;
        for (; !lines.atEnd(); lines.next()) {
            const QString codehs = lines.text(QStringLiteral("codehs"));
            const QString controlCodes = lines.text(QStringLiteral("control_ma"));
            body += codehs + QLatin1Char('.') + lines.text(QStringLiteral("code_s")) + kCrLf +
                    lines.text(QStringLiteral("name")) + lines.text(QStringLiteral("quota_mark")) + kCrLf +
                    QStringLiteral("監管代碼：  ") + controlCodes + kCrLf + kCrLf;
            body +=
                ListDocuments(controlCodes, codehs.left(2), choices, lines.text(QStringLiteral("addmark")));
            // Beside the documents: the goods the catalogues name under this line.
            const QString listed = ControlledGoodsAuditText(
                ReadControlledGoods(db_, codehs + lines.text(QStringLiteral("code_s"))));
            if (!listed.isEmpty()) body += (body.endsWith(kCrLf + kCrLf) ? QString() : kCrLf) + listed;
            const QString remedies =
                RemediesOnLineText(RemediesOnLine(db_, codehs + lines.text(QStringLiteral("code_s"))));
            if (!remedies.isEmpty()) body += (body.endsWith(kCrLf + kCrLf) ? QString() : kCrLf) + remedies;
            body += kSeparator + kCrLf;
        }

        QString head = QStringLiteral("您好！") + kCrLf + QStringLiteral("您要審核的編碼是：") + codeText +
                       QStringLiteral("原產於：") + CountryUsed(db_, originText) + kCrLf +
                       (isNew ? QStringLiteral("新舊狀態：新") : QStringLiteral("新舊狀態：舊")) + kCrLf +
                       QStringLiteral("您要以：") + tradeModeText + DirectionWording(importing) + kCrLf +
                       kCrLf + QStringLiteral("以下是審核結果（僅代表一般情況）：") + kCrLf + kCrLf;
        result.reportText = head + result.reportText;

        if (result.noteCcc)
            result.reportText +=
                kCrLf + QStringLiteral(
                            "#1提示：此編碼屬於強制性認證目錄,請到幫助中查閱該目錄的具體描述,"
                            "如確屬於該目錄,進口辦理入境檢驗檢疫時需出示強制性認證證書(複印件)或<免辦證明>");
        if (result.noteUsedMachinery) result.reportText += kCrLf + UsedMachineryNote();
        if (result.noteCccNotInspected)
            result.reportText +=
                kCrLf + QStringLiteral(
                            "#3提示：此編碼屬于<強制性認證目錄>,請查閱該目錄的具體描述,如確屬于該目錄,"
                            "進口辦理入境檢驗檢疫時需出示強制性認證證書或其復印件或<免辦證明>，"
                            "但此商品并非法定檢驗，所以請準備好上述文件以備用！");
    } catch (const DbError& e) {
        ShowDbError(e);
        return report(false);
    }
    return report(true);
}

QString AuditEngine::ResolveTradeMode(const QString& tradeModeText, bool specialZone, bool importing,
                                      DocumentLists& documents, EngineMessages& messages)
{
    QString& notes = documents.notesText;
    QString code = tradeModeText.left(4);
    if (tradeModeText.isEmpty()) {
        notes += QStringLiteral("您沒有選擇貿易方式，系統默認以一般貿易審核");
        code = QStringLiteral("0110");
    }
    try {
        const QueryCursor row = Lookup(
            QStringLiteral("select import, export from dzb where code = ? and area = ? order by rowid"),
            {code, specialZone ? QStringLiteral("1") : QStringLiteral("o")});
        if (row.atEnd()) {
            notes = QStringLiteral("貿易方式有誤！");
            return QString();
        }
        return row.text(importing ? QStringLiteral("import") : QStringLiteral("export"));
    } catch (const DbError& e) {
        messages << EngineMessage{kAppTitle, e.description(), MessageIcon::None};
        return QString();
    }
}

void AuditEngine::AddCertification(const QString& applicable, const QString& addmark)
{
    DocumentLists& docs = docs_;
    if (applicable.contains(u'K') && addmark.contains(u'K')) {
        docs.inspectionDocs += QStringLiteral("中國強制性認證證書#1、");
        result_.noteCcc = true;
    }
    if (applicable.contains(u'k') && addmark.contains(u'k')) {
        docs.inspectionDocs += QStringLiteral("免於辦理強制性認證證明#1、");
        result_.noteCcc = true;
    }
}

void AuditEngine::ApplyControlRule(QChar code, const QString& controlCodes, const QString& applicable,
                                   bool isNew, const QString& addmark)
{
    DocumentLists& docs = docs_;
    switch (code.unicode()) {
        case u'1':
            docs.customsDocs += QStringLiteral("進口許可證、");
            AppendMarkDocuments(docs.otherDeptDocs, addmark, std::begin(kImportLicenceDocs),
                                std::end(kImportLicenceDocs));
            return;
        case u'6':
            if (!isNew) {
                docs.customsDocs += QStringLiteral("舊機電產品禁止進口、");
                result_.reportColor = kProhibitedColor;
            }
            return;
        case u'7':
            if (addmark.contains(u'g'))
                docs.customsDocs += QStringLiteral("（貨物）自動進口許可證、");
            else if (addmark.contains(u'L'))
                docs.customsDocs += QStringLiteral("重要工業品自動進口許證明、");
            else
                docs.customsDocs += QStringLiteral("自動進口許可證或重要工業品證明、");
            return;
        case u'8':
            docs.customsDocs += QStringLiteral("禁止出口商品、");
            result_.reportColor = kProhibitedColor;
            return;
        case u'9':
            docs.customsDocs += QStringLiteral("禁止進口商品、");
            result_.reportColor = kProhibitedColor;
            return;
        case u'A':
            docs.customsDocs += QStringLiteral("入境貨物通關單、");
            AppendMarkDocuments(docs.inspectionDocs, addmark, std::begin(kFilingDocs), std::end(kFilingDocs));
            if (addmark.contains(u'6')) docs.inspectionDocs += QStringLiteral("進口廢物批準證書、");
            AddCertification(applicable, addmark);
            return;
        case u'C':
            docs.customsDocs += QStringLiteral("入境貨物通關單（民用商品驗證）、");
            AppendMarkDocuments(docs.inspectionDocs, addmark, std::begin(kFilingDocs), std::end(kFilingDocs));
            if (!controlCodes.contains(u'A')) AddCertification(applicable, addmark);
            return;
        default:
            for (const CodeDocument& rule : kCustomsRules)
                if (code == QChar(rule.code)) {
                    docs.customsDocs += Text(rule.text);
                    return;
                }
    }
}

bool AuditEngine::HasTable(const QString& name)
{
    return !Lookup(QStringLiteral("select name from sqlite_master where type = 'table' and lower(name) = ?"),
                   {name.toLower()})
                .atEnd();
}

QHash<QChar, AuditEngine::LetterRule> AuditEngine::LetterRules()
{
    QHash<QChar, LetterRule> rules;
    if (!HasTable(QStringLiteral("letter"))) return rules;
    for (QueryCursor c =
             Lookup(QStringLiteral("select code, side, doc, cond, ban from letter order by rowid"), {});
         !c.atEnd(); c.next()) {
        const QString code = c.text(QStringLiteral("code"));
        if (code.size() != 1) continue;
        rules.insert(code.at(0), {c.text(QStringLiteral("side")), c.text(QStringLiteral("doc")),
                                  c.text(QStringLiteral("cond")), c.text(QStringLiteral("ban")) == u"1"});
    }
    return rules;
}

QString AuditEngine::DocRule(const QString& key, const QString& fallback)
{
    if (!HasTable(QStringLiteral("docrule"))) return fallback;
    const QueryCursor c = Lookup(QStringLiteral("select txt from docrule where key = ?"), {key});
    return c.atEnd() ? fallback : c.text(QStringLiteral("txt"));
}

QString AuditEngine::UsedMachineryNote()
{
    try {
        return DocRule(QStringLiteral("note_used_machinery"), kNote2_2004);
    } catch (const DbError&) {
        return kNote2_2004;
    }
}

void AuditEngine::ApplyLetterRule(QChar code, const LetterRule& rule, const QString& applicable, bool isNew,
                                  bool importing, const QString& addmark, const QString& originText)
{
    DocumentLists& docs = docs_;
    // A letter of the other side does not apply to this direction.
    if (!rule.side.contains(importing ? u'進' : u'出')) return;
    if (rule.cond == u"used" && isNew) return;
    QString doc = rule.doc;
    if (rule.cond == u"targeted") {
        // Letters differ by case; the database compares without it.
        QueryCursor dest = Lookup(
            QStringLiteral("select code, note from letterdest where co = ? order by rowid"), {originText});
        while (!dest.atEnd() && dest.text(QStringLiteral("code")) != QString(code)) dest.next();
        if (dest.atEnd()) return;
        doc += dest.text(QStringLiteral("note"));
    }
    if (!doc.isEmpty()) docs.customsDocs += doc + QStringLiteral("、");
    if (rule.ban) result_.reportColor = kProhibitedColor;
    // The mark rules of these two letters keep their meaning; the waste permit of mark "6" is gone
    // with the permit itself.
    if (code == u'1')
        AppendMarkDocuments(docs.otherDeptDocs, addmark, std::begin(kImportLicenceDocs),
                            std::end(kImportLicenceDocs));
    if (code == u'A') {
        AppendMarkDocuments(docs.inspectionDocs, addmark, std::begin(kFilingDocs), std::end(kFilingDocs));
        AddCertification(applicable, addmark);
    }
}

void AuditEngine::AddCatalogues(const QString& marks)
{
    QString& catalogues = docs_.catalogues;
    const int codeColumn = categoryList_.columnIndex(QStringLiteral("code"));
    const int textColumn = categoryList_.columnIndex(QStringLiteral("listtxt"));
    for (const QChar mark : marks) {
        for (categoryList_.first(); !categoryList_.atEnd(); categoryList_.next()) {
            const int row = categoryList_.position();
            if (!IsCatalogueCode(categoryList_.cell(row, codeColumn), mark)) continue;
            const QString name = categoryList_.cell(row, textColumn).toString();
            if (!catalogues.contains(name)) catalogues += name + QStringLiteral("、");
        }
    }
}

QString AuditEngine::AssembleBlock(bool importing) const
{
    const DocumentLists& docs = docs_;
    QString block;
    if (!docs.inspectionDocs.isEmpty() || !docs.otherDeptDocs.isEmpty() || !docs.customsDocs.isEmpty()) {
        block += QStringLiteral("*****所需文件*****") + kCrLf;
        const std::pair<QString, const QString*> sections[] = {
            {QStringLiteral("檢驗檢疫："), &docs.inspectionDocs},
            {QStringLiteral("其他部門(外經貿主管部門等)："), &docs.otherDeptDocs},
            {QStringLiteral("海關："), &docs.customsDocs},
        };
        for (const auto& [heading, list] : sections)
            if (!list->isEmpty()) block += heading + kCrLf + kIndent + *list + kCrLf + kCrLf;
    } else {
        block += QStringLiteral("直接") + (importing ? QStringLiteral("進口") : QStringLiteral("出口")) +
                 QStringLiteral("商品") + kCrLf + kCrLf;
    }
    if (!docs.catalogues.isEmpty())
        block += QStringLiteral("所屬目錄：") + kCrLf + docs.catalogues + kCrLf + kCrLf;
    if (!docs.notesText.isEmpty()) block += QStringLiteral("注意事項：") + kCrLf + docs.notesText + kCrLf;
    return block;
}

RequiredDocuments AuditEngine::ListRequiredDocuments(const QString& controlCodes, const QString& chapter,
                                                     const AuditChoices& choices, const QString& addmark)
{
    result_ = AuditResult();
    messages_.clear();
    RequiredDocuments out;
    out.block = ListDocuments(controlCodes, chapter, choices, addmark);
    out.documents = docs_;
    out.flags = result_;
    out.messages = messages_;
    return out;
}

QString AuditEngine::ListDocuments(const QString& controlCodes, const QString& chapter,
                                   const AuditChoices& choices, const QString& addmark)
{
    const QString& tradeModeText = choices.tradeMode;
    const bool isNew = choices.isNew;
    const bool importing = choices.importing;
    const bool specialZone = choices.specialZone;
    DocumentLists& docs = docs_;
    AuditResult& result = result_;
    docs = DocumentLists();
    try {
        // The notices read the country's listed name, however the origin was written.
        const QString originText = CountryUsed(db_, choices.origin);
        const QString applicable = ResolveTradeMode(tradeModeText, specialZone, importing, docs, messages_);

        const bool specialMode = importing && !isNew && StartsWithSpecialMode(tradeModeText);
        const QHash<QChar, LetterRule> letters =
            controlCodes.isEmpty() ? QHash<QChar, LetterRule>() : LetterRules();
        for (const QChar c : controlCodes) {
            // These two documents of the special modes do not depend on the applicable codes.
            if (specialMode && c == u'O')
                docs.customsDocs += QStringLiteral("自動進口許可證、");
            else if (specialMode && c == u'N')
                docs.customsDocs += QStringLiteral("機電產品進口許可證、");
            if (letters.isEmpty()) {
                if (applicable.contains(c)) ApplyControlRule(c, controlCodes, applicable, isNew, addmark);
                continue;
            }
            const auto rule = letters.constFind(c);
            if (rule == letters.cend())
                docs.customsDocs += UnknownLetter(c);
            else if (applicable.contains(c))
                ApplyLetterRule(c, *rule, applicable, isNew, importing, addmark, originText);
        }

        if (!importing && applicable.contains(u'b') && addmark.contains(u'7'))
            docs.customsDocs += QStringLiteral("出口預審核簽章、");

        if (importing && !isNew && !controlCodes.contains(u'6')) {
            const int n = ChapterNumber(chapter);
            if ((n >= 84 && n <= 93) || n == 95) {
                docs.inspectionDocs += kCrLf + DocRule(QStringLiteral("used_machinery"), kUsedMachinery2004);
                result.noteUsedMachinery = true;
            }
        }

        if (!importing) {
            if (!Lookup(QStringLiteral("select co from Ciqliceout where co = ?"), {originText}).atEnd())
                docs.notesText +=
                    QStringLiteral("出口到") + originText + QStringLiteral("需辦理木質包裝熏蒸、");
        } else {
            if (addmark.contains(u'K') && !controlCodes.contains(u'A') && applicable.contains(u'K')) {
                docs.inspectionDocs += QStringLiteral("中國強制性認證證書#3、");
                result.noteCccNotInspected = true;
            }
            if (addmark.contains(u'k') && !controlCodes.contains(u'A') && applicable.contains(u'k')) {
                docs.inspectionDocs += QStringLiteral("免于辦理強制性認證證明#3、");
                result.noteCccNotInspected = true;
            }
            if (!Lookup(QStringLiteral("select co from Ciqlice where co = ?"), {originText}).atEnd())
                docs.inspectionDocs += QStringLiteral("熏蒸證明或非針葉木包裝聲明或無木質包裝聲明、");
        }

        // The marks are the first n characters, n counted without the outer blanks.
        const QString marks = addmark.left(LengthWithoutBlanks(addmark));
        AddCatalogues(marks);

        if (importing && !marks.isEmpty()) {
            // Mark letters differ by case; the database compares texts without it, so the codes are
            // checked here.
            QueryCursor notices =
                Lookup(QStringLiteral("select code, txt from origin8 where instr(co, ?) > 0 order by rowid"),
                       {originText});
            for (; !notices.atEnd(); notices.next()) {
                const QString codes = notices.text(QStringLiteral("code"));
                if (std::any_of(marks.begin(), marks.end(), [&](QChar m) { return codes.contains(m); })) {
                    docs.notesText += notices.text(QStringLiteral("txt"));
                    break;
                }
            }
        }
        return AssembleBlock(importing);
    } catch (const DbError& e) {
        ShowDbError(e);
        return QString();
    }
}

QString AuditEngine::BatchNotice(const QString& tradeModeText, bool importing, const QString& inputFile,
                                 const QString& notes)
{
    const QStringList lines = {
        QStringLiteral("您好！"),
        QStringLiteral("您此次操作是成批審核！您要以：") + tradeModeText + DirectionWording(importing),
        QString(),
        QStringLiteral("注意："),
        QString(),
        QStringLiteral("輸入文件為") + inputFile,
        QString(),
        QStringLiteral("請確保輸入文件中的商品編碼(HsCode)、單價(人民幣)Unitprice、數量Number 、"
                       "製造地Country_of_Origin、新舊狀態Status按標準填寫"),
        QStringLiteral("填寫標準：商品編碼要求輸入準確的編碼，8位元或10位。單價要求幣制為人民幣"),
        QStringLiteral("製造地按實際製造地填寫，製造地的目的主要是為了計算稅款，製造地留空時程式按美國計算；"
                       "填寫的製造地不在國別表中時，程式會以普通稅率計算。"),
        QStringLiteral("新舊狀態請輸入 新 或 舊 （或者 new 或 used）"),
        QString(),
        notes,
    };
    return lines.join(kCrLf);
}

BatchRowAudit AuditEngine::AuditBatchRow(const QString& codeText, const AuditChoices& choices,
                                         const QString& inputFile, const QString& taxNotes)
{
    BatchRowAudit row;
    result_ = AuditResult();
    messages_.clear();
    const QString code = CleanCode(codeText);
    if (code.size() < 8) {
        row.gist = QStringLiteral("對不起！成批審核必需是準確的編碼！你的編碼不足8位元");
        return row;
    }
    try {
        // Nine characters: the ninth is the whole sub-code.
        QueryCursor lines = FindTariffLines(
            db_, code, code.size() == 8 ? LineMatch::Heading8 : LineMatch::Exact, LineColumnsWithQuotaMark());
        row.notice = BatchNotice(choices.tradeMode, choices.importing, inputFile, taxNotes);
        row.noticeBuilt = true;
        if (lines.atEnd()) {
            row.gist = kNotFound;
            return row;
        }
        row.found = true;

        const QString controlCodes = lines.text(QStringLiteral("control_ma"));
        row.gist = QStringLiteral("監管代碼：  ") + controlCodes + kCrLf +
                   ListDocuments(controlCodes, lines.text(QStringLiteral("codehs")).left(2), choices,
                                 lines.text(QStringLiteral("addmark")));
        row.documentsListed = true;
        row.documents = docs_;
        row.flags = result_;
        row.messages = messages_;
        row.description = lines.text(QStringLiteral("name")) + lines.text(QStringLiteral("quota_mark"));
        row.unit = lines.text(QStringLiteral("unit_1"));
        if (lines.rowCount() > 1) row.gist = QStringLiteral("請輸入準確的商品編碼（包括子碼）");
        return row;
    } catch (const DbError& e) {
        ShowDbError(e);
        row = BatchRowAudit();
        row.messages = messages_;
        return row;
    }
}

AuditReport AuditAndTell(AuditEngine& engine, Desktop& desktop, const QString& codeText,
                         const AuditChoices& choices, std::uint32_t configuredColor)
{
    desktop.setStatusText(kAuditing);
    AuditReport report = engine.AuditCode(codeText, choices, configuredColor);
    ShowMessages(desktop, report.messages);
    // Done or refused, the window is no longer busy.
    desktop.setStatusText(kReady);
    return report;
}

}  // namespace zy
