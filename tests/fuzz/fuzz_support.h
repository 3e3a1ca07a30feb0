#pragma once
// What the harnesses share: a folder of their own for the run, files written into it, and
// texts made from the fuzzer's bytes.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

namespace zyfuzz {

// A finding: printed, then the process aborts so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const QString& what)
{
    std::fprintf(stderr, "property broken: %s\n", what.toUtf8().constData());
    std::abort();
}

inline void Check(bool ok, const QString& what)
{
    if (!ok) Fail(what);
}

inline const QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

inline QString WriteFile(const QString& name, const QByteArray& bytes)
{
    const QString path = Folder().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        Fail(QStringLiteral("cannot write ") + path);
    return path;
}

// UTF-16 units as they come: lone surrogates, U+0000 and U+FEFF included.
inline QString Units(FuzzedDataProvider& in, size_t maxUnits)
{
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, maxUnits);
    QString s;
    s.reserve(qsizetype(n));
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        // Mostly the units that matter here, now and then any unit at all.
        static const char16_t common[] = {u'a',   u' ',   u'.',   u'\'',  u'"',   u'=', u'[',
                                          u']',   u';',   u'\r',  u'\n',  u'0',   u'9', u'稅',
                                          0xD83D, 0xDE00, 0x0000, 0xFEFF, 0xFFFD, u'%', u'_'};
        if (in.ConsumeBool())
            s += QChar(common[in.ConsumeIntegralInRange<size_t>(0, std::size(common) - 1)]);
        else
            s += QChar(in.ConsumeIntegral<char16_t>());
    }
    return s;
}

// A name of letters and digits, never empty.
inline QString Name(FuzzedDataProvider& in)
{
    QString s;
    const int n = in.ConsumeIntegralInRange<int>(1, 6);
    for (int i = 0; i < n; ++i) s += QLatin1Char("abcXYZ019_"[in.ConsumeIntegralInRange<int>(0, 9)]);
    return s;
}

}  // namespace zyfuzz
