// Runs one engine routine from the command line, so that a test can run it as another user
// (file permissions do not hold for root).
//   write-setting FOLDER SECTION KEY VALUE   exit 0 when written
//   save-report PATH TEXT                    SaveReportText answering PATH; prints its messages
//   write-titled PATH TEXT                   the titled report file PATH.txt; exit 0 when written
//   copy-file FROM TO                        the copy a backup makes; exit 0 when copied, prints the error
//   write-workbook PATH ROWS                 a one-sheet workbook of ROWS text rows; exit 0 when written
//   spool-workbook PATH ROWS                 the same rows through the batch's spool, saved once
//   save-state FOLDER                        the state written at exit; prints its error
//   restore FOLDER BACKUP                    the restore from BACKUP; prints its messages
//   restore-report FOLDER BACKUP ORIGINAL    the same, then whether the database still answers,
//                                            the journal is gone, the data files are ORIGINAL's,
//                                            and what the next start says

#include "core/recording_desktop.h"
#include "core/safe_file.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "core/tariff_db.h"
#include "output/report_output.h"
#include "settings/backup_restore.h"
#include "settings/restore_journal.h"
#include "workbook/xls_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("write-setting") && args.size() == 5)
        return zy::WriteSetting(args[1], args[2], args[3], args[4]) ? 0 : 1;
    if (command == QLatin1String("save-report") && args.size() == 3) {
        zy::RecordingDesktop desktop;
        desktop.fileAnswers << args[1];
        zy::SaveReportText(desktop, args[2]);
        for (const zy::RecordedMessage& m : desktop.messages)
            std::printf("%s\n", m.text.toUtf8().constData());
        return 0;
    }
    if (command == QLatin1String("write-titled") && args.size() == 3)
        return zy::WriteTitledReportFile(args[1], args[2], QDateTime::currentDateTime()) ? 0 : 1;
    if (command == QLatin1String("save-state") && args.size() == 2) {
        if (auto error = zy::SaveState(args[1], zy::WindowGeometry{15, 30, 9000, 6000}, zy::AuditChoices{},
                                       false, 9000, 6000))
            std::printf("%s\n", error->toUtf8().constData());
        return 0;
    }
    const bool report = command == QLatin1String("restore-report") && args.size() == 4;
    if ((command == QLatin1String("restore") && args.size() == 3) || report) {
        zy::RecordingDesktop desktop;
        zy::TariffConnection db;
        db.open(args[1]);
        zy::RestoreRun run;
        run.programFolder = args[1] + QLatin1Char('/');
        run.db = &db;
        run.desktop = &desktop;
        run.saveState = [&] {
            return zy::SaveState(args[1], zy::WindowGeometry{15, 30, 9000, 6000}, zy::AuditChoices{}, false,
                                 9000, 6000);
        };
        zy::RestoreDatabase(run, args[2] + QLatin1Char('/'));
        for (const zy::RecordedMessage& m : desktop.messages)
            std::printf("%s%s\n", report ? "message: " : "", m.text.toUtf8().constData());
        if (!report) return 0;
        try {
            const double rows =
                db.query(QStringLiteral("select count(*) as n from zy")).number(QStringLiteral("n"));
            std::printf("answers: %d rows\n", int(rows));
        } catch (const zy::DbError& e) {
            std::printf("answers: %s\n", e.description().toUtf8().constData());
        }
        std::printf("journal: %s\n", QFileInfo::exists(zy::RestoreJournalPath(args[1])) ? "left" : "gone");
        QStringList changed;
        for (const zy::BackupFile& f : zy::BackupSet()) {
            QFile a(QDir(args[1]).filePath(f.programName)), b(QDir(args[3]).filePath(f.programName));
            if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
                changed << f.programName;
        }
        std::printf("changed: %s\n",
                    changed.isEmpty() ? "nothing" : changed.join(QLatin1Char(' ')).toUtf8().constData());
        const std::optional<QString> next = zy::FinishInterruptedRestore(args[1]);
        std::printf("next start: %s\n", next ? next->toUtf8().constData() : "nothing");
        return 0;
    }
    if (command == QLatin1String("copy-file") && args.size() == 3) {
        if (auto error = zy::CopyFileSafely(args[1], args[2])) {
            std::printf("%s\n", error->toUtf8().constData());
            return 1;
        }
        return 0;
    }
    if ((command == QLatin1String("write-workbook") || command == QLatin1String("spool-workbook")) &&
        args.size() == 3) {
        zy::Worksheet sheet;
        sheet.name = QStringLiteral("output");
        sheet.columns = {QStringLiteral("No"), QStringLiteral("Describe")};
        for (int r = 0; r < args[2].toInt(); ++r)
            sheet.rows.push_back({zy::WorkbookCell::fromNumber(r + 1),
                                  zy::WorkbookCell::fromText(QStringLiteral("貨品說明第%1列").arg(r + 1))});
        QString error;
        bool written;
        if (command == QLatin1String("write-workbook")) {
            written = zy::WriteWorkbook(args[1], {sheet}, &error);
        } else {
            zy::WorkbookSpool spool(sheet.name, sheet.columns);
            written = true;
            for (const auto& row : sheet.rows) written = written && spool.append(row, &error);
            written = written && spool.save(args[1], &error);
        }
        if (!written) {
            std::printf("%s\n", error.toUtf8().constData());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "zy_test_helper: bad usage\n");
    return 2;
}
