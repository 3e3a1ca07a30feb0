#pragma once
// Shared state of one zytool run and the commands it dispatches to.

#include "json_answers.h"

#include <QString>
#include <QStringList>

// UTF-8 for printf, whatever the locale.
#define U8(s) (s).toUtf8().constData()

namespace zytool {

struct Context : EngineContext {
    QString folder;  // program folder

    // Opens the database; prints the reason and returns false when it cannot.
    bool openDatabase();
};

// Exit status of a command: 0 ran (also when it reported a message), 2 bad usage or no database.
constexpr int kOk = 0;
constexpr int kUsage = 2;
constexpr int kIncomplete = 1;  // batch: the run stopped before its end, or refused rows

// Prints a usage error to standard error and returns kUsage.
int Usage(const QString& text);
// Writes UTF-8 text to standard output exactly as given.
void Print(const QString& text);
void PrintJson(const QJsonObject& object);
// Takes "--name VALUE" out of args; nullopt when absent. Sets *bad when the value is missing.
std::optional<QString> TakeOption(QStringList& args, const QString& name, bool* bad);
bool TakeFlag(QStringList& args, const QString& name);

using Command = int (*)(Context&, QStringList);
int BuildDb(Context&, QStringList args);
int MakeWorkbooks(Context&, QStringList args);
int Audit(Context&, QStringList args);
int Tax(Context&, QStringList args);
int Calc(Context&, QStringList args);
int Search(Context&, QStringList args);
int Rebate(Context&, QStringList args);
int Batch(Context&, QStringList args);
int ReadSheet(Context&, QStringList args);
int Sheet(Context&, QStringList args);
int Serve(Context&, QStringList args);

}  // namespace zytool
