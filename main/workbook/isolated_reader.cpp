#include "workbook/isolated_reader.h"

#include "core/safe_file.h"
#include "core/text_util.h"
#include "workbook/workbook_reader.h"
#include "workbook/xlsx_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace zy {

namespace {

const QByteArray kMagic = QByteArrayLiteral("ZYSHEET1\n");

void PutText(QByteArray& out, char tag, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    out += tag;
    out += QByteArray::number(utf8.size());
    out += ':';
    out += utf8;
}

void PutNumber(QByteArray& out, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    out += 'D';
    out += QByteArray::number(bits, 16).rightJustified(16, '0');
}

class Cursor {
public:
    explicit Cursor(const QByteArray& bytes) : b_(bytes) {}
    bool atEnd() const { return at_ >= b_.size(); }
    char tag() { return b_[at_++]; }

    bool text(QString* out)
    {
        qint64 length = 0;
        int digits = 0;
        while (at_ < b_.size() && b_[at_] >= '0' && b_[at_] <= '9' && digits < 12) {
            length = length * 10 + (b_[at_++] - '0');
            ++digits;
        }
        if (digits == 0 || at_ >= b_.size() || b_[at_++] != ':' || length > b_.size() - at_) return false;
        *out = Utf8Text(QByteArrayView(b_.constData() + at_, static_cast<qsizetype>(length)));
        at_ += static_cast<qsizetype>(length);
        return true;
    }

    bool number(double* out)
    {
        if (b_.size() - at_ < 16) return false;
        bool ok = false;
        const quint64 bits = b_.mid(at_, 16).toULongLong(&ok, 16);
        if (!ok) return false;
        at_ += 16;
        std::memcpy(out, &bits, sizeof bits);
        return true;
    }

private:
    const QByteArray& b_;
    qsizetype at_ = 0;
};

}  // namespace

std::optional<Worksheet> ReadAnyWorksheet(const QString& path, const QString& sheetName, QString* error)
{
    auto fail = [&](const QString& text) -> std::optional<Worksheet> {
        if (error) *error = text;
        return std::nullopt;
    };
    QFile file(path);
    if (const std::optional<QString> refused = OpenRegularFile(file)) return fail(*refused);
    const QByteArray head = file.read(8);
    file.close();
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04"))) return ReadXlsxWorksheet(path, sheetName, error);
    if (head == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return ReadWorksheet(path, sheetName, error);
    return fail(QStringLiteral("'%1' 不是 Excel 活頁簿（.xls 或 .xlsx）。").arg(Shown(path)));
}

QByteArray EncodeSheetAnswer(const Worksheet& sheet)
{
    QByteArray out = kMagic;
    PutText(out, 'N', sheet.name);
    for (const QString& column : sheet.columns) PutText(out, 'C', column);
    for (const std::vector<WorkbookCell>& row : sheet.rows) {
        out += 'R';
        for (const WorkbookCell& cell : row) {
            switch (cell.type) {
                case WorkbookCell::Type::Text:
                    PutText(out, 'T', cell.text);
                    break;
                case WorkbookCell::Type::Number:
                    PutNumber(out, cell.number);
                    break;
                case WorkbookCell::Type::Empty:
                    out += 'E';
                    break;
                case WorkbookCell::Type::Error:
                    PutText(out, 'F', cell.text);
                    break;
            }
        }
    }
    for (const CellRange& m : sheet.merged)
        PutText(out, 'M',
                QStringLiteral("%1 %2 %3 %4")
                    .arg(m.firstRow)
                    .arg(m.lastRow)
                    .arg(m.firstColumn)
                    .arg(m.lastColumn));
    out += 'Z';
    return out;
}

QByteArray EncodeErrorAnswer(const QString& message)
{
    QByteArray out = kMagic;
    PutText(out, 'X', message);
    out += 'Z';
    return out;
}

SheetAnswer DecodeSheetAnswer(const QByteArray& bytes)
{
    SheetAnswer answer;
    const SheetAnswer malformed;
    if (!bytes.startsWith(kMagic)) return malformed;
    const QByteArray body = bytes.mid(kMagic.size());
    Cursor in(body);
    if (in.atEnd()) return malformed;
    const char first = in.tag();
    if (first == 'X') {
        if (!in.text(&answer.message) || in.atEnd() || in.tag() != 'Z' || !in.atEnd()) return malformed;
        answer.kind = SheetAnswer::Kind::Error;
        return answer;
    }
    if (first != 'N' || !in.text(&answer.sheet.name)) return malformed;
    Worksheet& sheet = answer.sheet;
    while (!in.atEnd()) {
        const char tag = in.tag();
        QString text;
        double number = 0;
        switch (tag) {
            case 'C':
                if (!sheet.rows.empty() || !in.text(&text)) return malformed;
                sheet.columns.append(text);
                break;
            case 'R':
                sheet.rows.emplace_back();
                break;
            case 'M': {
                if (!in.text(&text)) return malformed;
                const QStringList n = text.split(QLatin1Char(' '));
                CellRange m;
                int* ends[] = {&m.firstRow, &m.lastRow, &m.firstColumn, &m.lastColumn};
                if (n.size() != 4) return malformed;
                for (int i = 0; i < 4; ++i) {
                    bool ok = false;
                    *ends[i] = n[i].toInt(&ok);
                    if (!ok) return malformed;
                }
                sheet.merged.push_back(m);
                break;
            }
            case 'E':
            case 'T':
            case 'F':
            case 'D':
                if (sheet.rows.empty()) return malformed;
                if (tag == 'T' || tag == 'F') {
                    if (!in.text(&text)) return malformed;
                    sheet.rows.back().push_back(tag == 'T' ? WorkbookCell::fromText(text)
                                                           : WorkbookCell::fromError(text));
                } else if (tag == 'D') {
                    if (!in.number(&number)) return malformed;
                    sheet.rows.back().push_back(WorkbookCell::fromNumber(number));
                } else {
                    sheet.rows.back().emplace_back();
                }
                break;
            case 'Z':
                if (!in.atEnd()) return malformed;
                answer.kind = SheetAnswer::Kind::Sheet;
                return answer;
            default:
                return malformed;
        }
    }
    return malformed;  // no end mark: the answer was cut off
}

bool ChildMemoryLimited()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

QString ZytoolPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("zytool.exe");
#else
    const QString name = QStringLiteral("zytool");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

std::optional<Worksheet> ReadWorksheetIsolated(const QString& path, const QString& sheetName,
                                               const IsolatedReadOptions& options, QString* error)
{
    auto fail = [&](const QString& reason) -> std::optional<Worksheet> {
        if (error) *error = QStringLiteral("無法讀取 '%1'：%2").arg(Shown(path), reason);
        return std::nullopt;
    };
    QProcess child;
    child.setProgram(options.tool);
    child.setArguments({QStringLiteral("read-sheet"), QFileInfo(path).absoluteFilePath(), sheetName});
    child.setStandardInputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_UNIX
    const rlim_t memory =
        ChildMemoryLimited() && options.memoryBytes > 0 ? rlim_t(options.memoryBytes) : RLIM_INFINITY;
    const rlim_t seconds = rlim_t(options.timeoutMs / 1000 + 1);
    // Runs in the child between fork and exec: only calls that are safe there.
    child.setChildProcessModifier([memory, seconds] {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit cpu{seconds, seconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
        if (memory != RLIM_INFINITY) {
            const rlimit as{memory, memory};
            setrlimit(RLIMIT_AS, &as);
        }
    });
#endif
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(30000))
        return fail(
            QStringLiteral("無法啟動讀取程式 '%1'（%2）。").arg(Shown(options.tool), child.errorString()));

    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    while (child.state() != QProcess::NotRunning && !child.waitForFinished(50)) {
        if (child.state() == QProcess::NotRunning) break;
        if (clock.elapsed() > options.timeoutMs) {
            timedOut = true;
            child.kill();
            child.waitForFinished(10000);
            break;
        }
        if (options.whileWaiting) options.whileWaiting();
    }
    if (timedOut)
        return fail(
            QStringLiteral("讀取超過 %1 秒仍未完成，檔案可能已損壞。").arg(options.timeoutMs / 1000.0));
    const QByteArray out = child.readAllStandardOutput();
    if (child.exitStatus() == QProcess::CrashExit)
        return fail(QStringLiteral("讀取程式異常結束，檔案可能已損壞。"));
    if (child.exitCode() == kReadSheetOutOfMemory)
        return fail(QStringLiteral("讀取所需的記憶體超過上限，檔案可能已損壞或太大。"));

    SheetAnswer answer = DecodeSheetAnswer(out);
    if (child.exitCode() == kReadSheetOk && answer.kind == SheetAnswer::Kind::Sheet)
        return std::move(answer.sheet);
    if (child.exitCode() == kReadSheetMessage && answer.kind == SheetAnswer::Kind::Error) {
        if (error) *error = answer.message;
        return std::nullopt;
    }
    return fail(QStringLiteral("讀取程式的回應無法辨識（結束碼 %1）。").arg(child.exitCode()));
}

}  // namespace zy
