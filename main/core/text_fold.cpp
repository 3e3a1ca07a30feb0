#include "core/text_fold.h"

#include "core/tariff_db.h"

namespace zy {

QString TextFold::fold(const QString& text) const
{
    QList<uint> cps = text.toUcs4();
    for (uint& c : cps) {
        c = map_.value(c, c);
        if (c >= 0xFF01 && c <= 0xFF5E)
            c -= 0xFEE0;  // full-width ASCII
        else if (c == 0x3000)
            c = ' ';
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), cps.size());
}

TextFold ReadTextFold(TariffConnection& db)
{
    TextFold fold;
    const QueryCursor rows = db.query(QStringLiteral("select ch, fold from charfold"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QList<uint> from = rows.cell(r, 0).toString().toUcs4();
        const QList<uint> to = rows.cell(r, 1).toString().toUcs4();
        if (from.size() == 1 && to.size() == 1) fold.add(from[0], to[0]);
    }
    return fold;
}

}  // namespace zy
