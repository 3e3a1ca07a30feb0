#pragma once
// The records of one run: the values the engines answer with, and the state the windows share
// (Records, owned by Main, or by zytool or a test).

#include <QString>
#include <cstdint>

namespace zy {

struct AuditChoices {
    bool importing = true;
    bool isNew = true;
    QString origin = QStringLiteral("美國");
    QString tradeMode = QStringLiteral("0110一般貿易");
    bool specialZone = true;
};

struct AuditResult {
    QString reportText;
    std::uint32_t reportColor = 0;
    bool noteCcc = false;
    bool noteUsedMachinery = false;
    bool noteCccNotInspected = false;
};

struct DocumentLists {
    QString customsDocs;
    QString inspectionDocs;
    QString otherDeptDocs;
    QString catalogues;
    QString notesText;
};

struct TaxResult {
    double duty = 0;
    double vat = 0;
    double excise = 0;
    double dutyRate = 0;
    double vatRate = 0;
    double exciseRate = 0;
};

struct FontSetting {
    QString face;
    int size = 0;
    int bold = 0;
    int italic = 0;
    std::uint32_t color = 0;
};

struct DisplaySettings {
    FontSetting text;   // "TXTfont": the report text boxes
    FontSetting table;  // "tablefont": the result grids
    FontSetting list;   // "hfont": the audit window's code list
};

// Twips, as stored in the settings file.
struct WindowGeometry {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct BatchOptions {
    QString inputFile;  // empty: the user cancelled
    QString tradeMode;
    bool specialZone = false;
    bool importing = true;
    bool simulateTax = false;
    bool viewResult = false;
};

struct PrintChoice {
    bool cancelled = false;
    bool useWord = false;
    bool toTextFile = false;
    QString textPath;
    int copies = 0;
};

// What the windows of a run share and remember: the audit choices and the settings. Engines
// answer with values of their own and dialogs take their inputs as arguments, so nothing else
// lives here.
struct Records {
    AuditChoices auditChoices;
    DisplaySettings displaySettings;
    WindowGeometry windowGeometry;
    PrintChoice printChoice;  // the print dialog starts from the last choice
};

// Dark red of a prohibited line (red in the low byte).
inline constexpr std::uint32_t kProhibitedColor = 0xC0;

// Title of every message box unless a routine names its own.
inline const QString kAppTitle = QStringLiteral("稅則通查助理工具2004");
// The program's default title, for a message box that is given no title.
inline const QString kDefaultTitle = QStringLiteral("稅則通查助理工具");

}  // namespace zy
