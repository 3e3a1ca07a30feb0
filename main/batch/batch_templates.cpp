#include "batch/batch_templates.h"

#include "workbook/xls_writer.h"

#include <QDir>

namespace zy {

QStringList BatchInputColumns()
{
    return {QStringLiteral("No"),     QStringLiteral("HsCode"), QStringLiteral("Country_of_Origin"),
            QStringLiteral("Status"), QStringLiteral("Number"), QStringLiteral("Unitprice")};
}

const std::vector<BatchOutputColumn>& BatchColumns()
{
    using V = BatchValue;
    static const std::vector<BatchOutputColumn> columns = {
        {QStringLiteral("No"), false, QStringLiteral("No"), V::No},
        {QStringLiteral("HsCode"), false, QStringLiteral("HsCode"), V::HsCode},
        {QStringLiteral("Describe"), false, {}, V::Describe},
        {QStringLiteral("Gist_and_Explain"), false, {}, V::Gist},
        {QStringLiteral("Country_of_Origin"), false, QStringLiteral("Country_of_Origin"), V::Origin},
        {QStringLiteral("Status"), false, {}, V::Status},
        {QStringLiteral("Unit"), false, {}, V::Unit},
        {QStringLiteral("Memo"), false, {}, V::Memo},
        {QStringLiteral("Customs_Base"), true, {}, V::CustomsBase},
        {QStringLiteral("Customs_Rate"), true, {}, V::DutyRate},
        {QStringLiteral("Value_Added_Tax_Rate"), true, {}, V::VatRate},
        {QStringLiteral("Excise_Rate"), true, {}, V::ExciseRate},
        {QStringLiteral("Customs"), true, {}, V::Duty},
        {QStringLiteral("Value_Added_Tax"), true, {}, V::Vat},
        {QStringLiteral("Excise"), true, {}, V::Excise},
        // Added columns go last; an output sheet of an older template runs without them.
        {QStringLiteral("Controlled_Entries"), false, {}, V::ControlledEntries, true},
        {QStringLiteral("TaxMemo"), false, {}, V::RowMemo, true},
        {QStringLiteral("Country_Used"), false, QStringLiteral("Country_of_Origin"), V::OriginUsed, true},
        {QStringLiteral("RowStatus"), false, {}, V::RowStatus, true},
        {QStringLiteral("Remedy_Duty"), true, {}, V::RemedyDuty, true},
    };
    return columns;
}

QStringList BatchOutputColumns(bool taxed)
{
    QStringList names;
    for (const BatchOutputColumn& c : BatchColumns())
        if (taxed || !c.taxed) names << c.name;
    return names;
}

namespace {

std::vector<WorkbookCell> ExampleRow(const char* no, const char* code, const char* origin, const char* status,
                                     double number, double unitPrice)
{
    return {WorkbookCell::fromText(QString::fromUtf8(no)),
            WorkbookCell::fromText(QString::fromUtf8(code)),
            WorkbookCell::fromText(QString::fromUtf8(origin)),
            WorkbookCell::fromText(QString::fromUtf8(status)),
            WorkbookCell::fromNumber(number),
            WorkbookCell::fromNumber(unitPrice)};
}

}  // namespace

bool WriteBatchTemplates(const QString& folder, QString* error)
{
    const QDir dir(folder);
    const QString input = QStringLiteral("input");
    const QString output = QStringLiteral("output");

    Worksheet blankInput{input, BatchInputColumns(), {}};
    // Codes that the bundled tariff holds: a tablet, leather shoes, bottled wine.
    Worksheet exampleInput{input,
                           BatchInputColumns(),
                           {ExampleRow("1", "8471301000", "美國", "新", 10, 3500),
                            ExampleRow("2", "6403990090", "意大利", "新", 200, 85.5),
                            ExampleRow("3", "2204210000", "法國", "新", 120, 45)}};
    Worksheet withTax{output, BatchOutputColumns(), {}};
    Worksheet withoutTax{output, BatchOutputColumns(false), {}};

    const std::pair<const char*, const Worksheet*> files[] = {
        {"input.dat", &blankInput},
        {"input.xls", &exampleInput},
        {"output.dat", &withTax},
        {"outputE.dat", &withoutTax},
    };
    for (const auto& [name, sheet] : files)
        if (!WriteWorkbook(dir.filePath(QLatin1String(name)), {*sheet}, error)) return false;
    return true;
}

}  // namespace zy
