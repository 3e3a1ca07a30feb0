#pragma once
// The service's request targets and parameters, read strictly: anything that is not plainly one
// of the accepted forms is refused with the name of the parameter it came in.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace zytool {

struct BadParameter {
    QString parameter;  // as the client wrote it; "path" for the path itself
    QString reason;
};

// A request target split into decoded path segments and query parameters.
struct RequestTarget {
    QStringList segments;  // "/v1/tax/8471" -> {"v1", "tax", "8471"}
    QList<QPair<QString, QString>> query;
};

// Percent-decoding as UTF-8 ("+" a blank in the query); a bad escape, bytes that are not
// UTF-8 or control characters are refused.
std::optional<RequestTarget> ParseTarget(const QByteArray& raw, BadParameter* bad);

// The query parameters of one endpoint: each name at most once, only the names it knows.
class QueryParams {
public:
    // Fails when a name is unknown or repeated.
    static std::optional<QueryParams> Take(const RequestTarget& target, const QStringList& known,
                                           BadParameter* bad);

    std::optional<QString> text(const QString& name) const;
    bool has(const QString& name) const { return text(name).has_value(); }

private:
    QList<QPair<QString, QString>> values_;
};

// Checks of one value; each sets *bad naming `name` and returns nullopt when the value is
// not of its form.
// A commodity code: ASCII digits, with full stops as the audit accepts them.
std::optional<QString> CodeValue(const QString& name, const QString& value, BadParameter* bad);
// A number in plain decimal notation: optional sign, ASCII digits, one optional point.
std::optional<double> DecimalValue(const QString& name, const QString& value, BadParameter* bad);
// A yes/no switch: "", "1", "true" or "0", "false".
std::optional<bool> SwitchValue(const QString& name, const QString& value, BadParameter* bad);
// A calendar date YYYY-MM-DD.
std::optional<QDate> DateValue(const QString& name, const QString& value, BadParameter* bad);
// Free text of at most 200 characters.
std::optional<QString> TextValue(const QString& name, const QString& value, BadParameter* bad);

}  // namespace zytool
