// A batch run and a database restore never overlap: the settings dialog opened between the
// rows of a run offers no restore, and no run starts while a restore replaces the files.

#include "batch/batch_audit.h"
#include "batch/batch_commands_ui.h"
#include "batch/batch_options_ui.h"
#include "batch/batch_templates.h"
#include "core/run_exclusion.h"
#include "program/audit_window_ui.h"
#include "program/program_windows_ui.h"
#include "settings/options_dialog_ui.h"
#include "widgets/link_label_ui.h"
#include "window_test_support.h"
#include "workbook/xls_writer.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace zy;

TEST(BatchRestoreExclusion, NoRestoreDuringARunAndNoRunDuringARestore)
{
    zytest::WindowRun run;
    QString error;
    ASSERT_TRUE(WriteBatchTemplates(run.dir.path(), &error)) << error.toStdString();
    FrmMainhs window(run.app);
    ProgramWindows wiring(run.app, &window, nullptr);
    run.app.mainWindows = &wiring;
    window.load();
    window.show();
    BatchCommands& commands = window.batchCommands();
    commands.engine().toolPath = QStringLiteral(ZYTOOL_PATH);
    commands.engine().eventsEveryMs = 0;

    const QString input = run.dir.file(QStringLiteral("in.xls"));
    Worksheet sheet{QStringLiteral("input"), BatchInputColumns(), {}};
    for (int i = 0; i < 3; ++i)
        sheet.rows.push_back({WorkbookCell::fromNumber(i + 1),
                              WorkbookCell::fromText(QStringLiteral("8471301000")),
                              {},
                              WorkbookCell::fromText(QStringLiteral("新")),
                              WorkbookCell::fromNumber(2),
                              WorkbookCell::fromNumber(100)});
    ASSERT_TRUE(WriteWorkbook(input, {sheet}, &error)) << error.toStdString();

    // Between the rows the user opens the settings dialog and asks for a restore.
    int chooserShown = 0, checked = 0;
    BatchRunHooks& hooks = commands.engine().hooks;
    const auto progress = hooks.progress;
    hooks.progress = [&](int done, int total) {
        progress(done, total);
        if (done != 1) return;
        ++checked;
        FrmOption dialog(run.app, &window);
        dialog.load();
        dialog.chooseFolder = [&] {
            ++chooserShown;
            return run.dir.path() + QLatin1Char('/');
        };
        auto* link = dialog.findChild<LinkLabel*>(QStringLiteral("cmdStore"));
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->isEnabled());
        dialog.restore();  // the keyboard reaches it anyway
    };
    QTimer::singleShot(0, [input] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<FrmDailog*>(w); d && d->isVisible()) {
                d->txtFile->setText(input);
                d->txtTrade->setCurrentIndex(0);
                d->option4->setChecked(true);
                QTest::mouseClick(d->cmDok, Qt::LeftButton);
            }
    });
    commands.run();
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(chooserShown, 0);
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].text, kRestoreWhileBatch);
    EXPECT_TRUE(run.app.db.isOpen());

    // While a restore replaces the files, the batch entries are off and a run is refused.
    run.desktop.messages.clear();
    {
        const RunMark restoring(&window, kRestoreRunningProperty);
        commands.run();
    }
    ASSERT_EQ(run.desktop.messages.size(), 1);
    EXPECT_EQ(run.desktop.messages[0].text, kBatchWhileRestore);
}
