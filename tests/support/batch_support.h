#pragma once
// A batch run as the window makes it, in a program folder of its own: the templates, the
// bundled tariff, the input read by zytool in a child process, and a desktop whose
// processEvents (between rows) runs what the test wants.

#include "batch/batch_audit.h"
#include "batch/batch_templates.h"
#include "core/recording_desktop.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <functional>

namespace zytest {

class HookDesktop : public zy::RecordingDesktop {
public:
    std::function<void()> onEvents;
    void processEvents() override
    {
        zy::RecordingDesktop::processEvents();
        if (onEvents) onEvents();
    }
};

struct FolderBatchRun {
    TempFolder dir;
    zy::TariffConnection db;
    zy::QueryCursor categoryList;
    zy::Records records;
    zy::BatchOptions options;
    HookDesktop desktop;
    zy::BatchAudit run{db, records.displaySettings, desktop, categoryList, dir.path()};
    QString report;  // the report box after a run that completed

    // `input`: the input workbook; empty: "a.xls" in the folder.
    explicit FolderBatchRun(const QString& input = QString())
    {
        QString error;
        EXPECT_TRUE(zy::WriteBatchTemplates(dir.path(), &error)) << error.toStdString();
        EXPECT_TRUE(db.openFile(BundledDatabase()));
        categoryList = db.query(QStringLiteral("select * from list8"));
        options.inputFile = input.isEmpty() ? dir.file(QStringLiteral("a.xls")) : input;
        options.tradeMode = QStringLiteral("0110一般貿易");
        options.importing = true;
        options.simulateTax = true;
        run.hooks.askOptions = [this] { return options; };
        run.toolPath = QStringLiteral(ZYTOOL_PATH);
        run.hooks.showReport = [this](const QString& text, std::uint32_t) { report = text; };
    }
    QString output() const { return dir.file(QStringLiteral("output.xls")); }
};

}  // namespace zytest
