#include "serve_params.h"

#include <QStringDecoder>

namespace zytool {

namespace {

constexpr int kMaxText = 200;
constexpr int kMaxNumber = 32;
constexpr int kMaxCode = 32;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HasControl(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

std::optional<QString> Decode(const QByteArray& part, bool plusIsBlank)
{
    QByteArray bytes;
    bytes.reserve(part.size());
    for (qsizetype i = 0; i < part.size(); ++i) {
        const char c = part.at(i);
        if (c == '%') {
            const int hi = i + 2 < part.size() ? HexDigit(part.at(i + 1)) : -1;
            const int lo = hi >= 0 ? HexDigit(part.at(i + 2)) : -1;
            if (lo < 0) return std::nullopt;
            bytes.append(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            bytes.append(plusIsBlank && c == '+' ? ' ' : c);
        }
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError() || HasControl(text)) return std::nullopt;
    return text;
}

void SetBad(BadParameter* bad, const QString& name, const QString& reason)
{
    *bad = BadParameter{name, reason};
}

}  // namespace

std::optional<RequestTarget> ParseTarget(const QByteArray& raw, BadParameter* bad)
{
    if (!raw.startsWith('/')) {
        SetBad(bad, QStringLiteral("path"), QStringLiteral("the target must be a path"));
        return std::nullopt;
    }
    const qsizetype mark = raw.indexOf('?');
    const QByteArray path = mark < 0 ? raw : raw.left(mark);
    const QByteArray query = mark < 0 ? QByteArray() : raw.mid(mark + 1);
    RequestTarget t;
    for (const QByteArray& part : path.mid(1).split('/')) {
        const std::optional<QString> segment = Decode(part, false);
        if (!segment) {
            SetBad(bad, QStringLiteral("path"), QStringLiteral("malformed percent-encoding"));
            return std::nullopt;
        }
        t.segments << *segment;
    }
    if (query.isEmpty()) return t;
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty()) continue;
        const qsizetype eq = pair.indexOf('=');
        const std::optional<QString> name = Decode(eq < 0 ? pair : pair.left(eq), true);
        if (!name) {
            SetBad(bad, QString::fromLatin1(pair.left(eq < 0 ? 40 : qMin<qsizetype>(eq, 40))),
                   QStringLiteral("malformed percent-encoding"));
            return std::nullopt;
        }
        const std::optional<QString> value = Decode(eq < 0 ? QByteArray() : pair.mid(eq + 1), true);
        if (!value) {
            SetBad(bad, *name, QStringLiteral("malformed percent-encoding"));
            return std::nullopt;
        }
        t.query.append({*name, *value});
    }
    return t;
}

std::optional<QueryParams> QueryParams::Take(const RequestTarget& target, const QStringList& known,
                                             BadParameter* bad)
{
    QueryParams p;
    for (const auto& [name, value] : target.query) {
        if (!known.contains(name)) {
            SetBad(bad, name.left(40), QStringLiteral("unknown parameter"));
            return std::nullopt;
        }
        if (p.has(name)) {
            SetBad(bad, name, QStringLiteral("given more than once"));
            return std::nullopt;
        }
        p.values_.append({name, value});
    }
    return p;
}

std::optional<QString> QueryParams::text(const QString& name) const
{
    for (const auto& [n, v] : values_)
        if (n == name) return v;
    return std::nullopt;
}

std::optional<QString> CodeValue(const QString& name, const QString& value, BadParameter* bad)
{
    bool digit = false;
    for (const QChar c : value) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            digit = true;
        else if (c != QLatin1Char('.')) {
            SetBad(bad, name, QStringLiteral("a commodity code has digits only"));
            return std::nullopt;
        }
    }
    if (!digit || value.size() > kMaxCode) {
        SetBad(bad, name, QStringLiteral("a commodity code has digits only"));
        return std::nullopt;
    }
    return value;
}

std::optional<double> DecimalValue(const QString& name, const QString& value, BadParameter* bad)
{
    int digits = 0, points = 0;
    bool ok = !value.isEmpty() && value.size() <= kMaxNumber;
    for (qsizetype i = 0; ok && i < value.size(); ++i) {
        const char16_t c = value.at(i).unicode();
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ok = ++points == 1;
        else
            ok = i == 0 && (c == '-' || c == '+');
    }
    if (ok && digits > 0) {
        const double v = value.toDouble(&ok);
        if (ok) return v;
    }
    SetBad(bad, name, QStringLiteral("takes a number in plain decimal notation"));
    return std::nullopt;
}

std::optional<bool> SwitchValue(const QString& name, const QString& value, BadParameter* bad)
{
    if (value.isEmpty() || value == QLatin1String("1") || value == QLatin1String("true")) return true;
    if (value == QLatin1String("0") || value == QLatin1String("false")) return false;
    SetBad(bad, name, QStringLiteral("takes true or false"));
    return std::nullopt;
}

std::optional<QDate> DateValue(const QString& name, const QString& value, BadParameter* bad)
{
    bool plain = value.size() == 10 && value.at(4) == QLatin1Char('-') && value.at(7) == QLatin1Char('-');
    for (qsizetype i = 0; plain && i < value.size(); ++i)
        plain = i == 4 || i == 7 || (value.at(i).unicode() >= '0' && value.at(i).unicode() <= '9');
    const QDate date = plain ? QDate::fromString(value, Qt::ISODate) : QDate();
    if (date.isValid()) return date;
    SetBad(bad, name, QStringLiteral("takes a date YYYY-MM-DD"));
    return std::nullopt;
}

std::optional<QString> TextValue(const QString& name, const QString& value, BadParameter* bad)
{
    if (value.size() <= kMaxText) return value;
    SetBad(bad, name, QStringLiteral("is longer than %1 characters").arg(kMaxText));
    return std::nullopt;
}

}  // namespace zytool
