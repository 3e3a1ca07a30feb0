#pragma once
// What the windows of one run share: the program folder, the records, the one database
// connection with the catalogue cursor, and the desktop. Owned by Main.

#include "core/desktop.h"
#include "core/records.h"
#include "core/settings_file.h"
#include "core/tariff_db.h"

#include <QDate>
#include <QString>
#include <functional>

namespace zy {

class MainWindows;

struct AppContext {
    QString programFolder;
    Records records;
    TariffConnection db;
    QueryCursor categoryList;  // all rows of list8, for the run
    Desktop* desktop = nullptr;
    DeploymentSettings deployment;
    UserSettings userSettings;

    // The printer chosen in the print dialog stays the current one for the run; empty is
    // the system default. lastCopies is what the printer was last given.
    QString currentPrinter;
    int lastCopies = 1;

    // The tax calculator's declaration date, kept for the run; invalid until it is first opened.
    QDate declarationDate;

    // The two main windows, as any window may ask them; wired by the program, faked by tests.
    MainWindows* mainWindows = nullptr;

    // While the main windows load they report progress to the splash window.
    std::function<void(const QString&)> splashStatus;
    // Ends the program at once (after the audit window's unload handler has saved).
    std::function<void()> endProgram;
};

}  // namespace zy
