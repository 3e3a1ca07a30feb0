#include "batch/batch_templates.h"

#include "workbook/xls_writer.h"

#include <QDir>

namespace zy {

QStringList BatchInputColumns()
{
    return {QStringLiteral("No"),     QStringLiteral("HsCode"), QStringLiteral("Country_of_Origin"),
            QStringLiteral("Status"), QStringLiteral("Number"), QStringLiteral("Unitprice")};
}

QStringList BatchOutputColumns()
{
    return {QStringLiteral("No"),
            QStringLiteral("HsCode"),
            QStringLiteral("Describe"),
            QStringLiteral("Gist_and_Explain"),
            QStringLiteral("Country_of_Origin"),
            QStringLiteral("Status"),
            QStringLiteral("Unit"),
            QStringLiteral("Memo"),
            QStringLiteral("Customs_Base"),
            QStringLiteral("Customs_Rate"),
            QStringLiteral("Value_Added_Tax_Rate"),
            QStringLiteral("Excise_Rate"),
            QStringLiteral("Customs"),
            QStringLiteral("Value_Added_Tax"),
            QStringLiteral("Excise")};
}

QStringList BatchTemplateColumns(bool withTax)
{
    QStringList columns = BatchOutputColumns();
    if (!withTax) columns = columns.mid(0, kBatchOutputColumnsWithoutTax);
    columns << kBatchControlledColumn;
    return columns;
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
    Worksheet withTax{output, BatchTemplateColumns(true), {}};
    Worksheet withoutTax{output, BatchTemplateColumns(false), {}};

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
