// Every fixed-size dialog tells the window manager so: no minimise or maximise hint, and a
// minimum size equal to its maximum size (no maximise, no resizing frame).

#include "audit/audit_result_ui.h"
#include "batch/batch_options_ui.h"
#include "output/print_dialog_ui.h"
#include "settings/folder_chooser_ui.h"
#include "settings/options_dialog_ui.h"
#include "tax/tax_window_ui.h"
#include "tips/tip_dialog_ui.h"
#include "window_test_support.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>

using namespace zy;

namespace {

TEST(FixedDialogs, FlagsAndSizeHintsOfAFixedDialog)
{
    zytest::WindowRun run;
    const std::pair<const char*, std::function<QDialog*()>> dialogs[] = {
        {"FrmTax", [&] { return new FrmTax(run.app); }},
        {"FrmOption", [&] { return new FrmOption(run.app); }},
        {"FrmDailog", [&] { return new FrmDailog(run.app); }},
        {"Frmresult", [&] { return new Frmresult(run.app, QString(), QString()); }},
        {"FrmTip", [&] { return new FrmTip(run.app); }},
        {"FrmPrint", [&] { return new FrmPrint(run.app); }},
        {"FrmSave", [&] { return new FrmSave(run.desktop); }},
    };
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<QDialog> d(make());
        d->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        const Qt::WindowFlags flags = d->windowFlags();
        EXPECT_EQ(d->windowType(), Qt::Dialog);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
        EXPECT_EQ(d->minimumSize(), d->maximumSize());
        EXPECT_EQ(d->size(), d->minimumSize());
        // What the platform window passes on to the window manager.
        ASSERT_NE(d->windowHandle(), nullptr);
        EXPECT_EQ(d->windowHandle()->minimumSize(), d->windowHandle()->maximumSize());
        EXPECT_FALSE(d->windowHandle()->flags() &
                     (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
}

}  // namespace
