#include "core/text_fold.h"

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

}  // namespace zy
