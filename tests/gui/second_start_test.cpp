// A second start while the first copy's window is minimised, hidden in the tray or behind the
// code query window: the first copy shows that window again (unminimised, activated), and the
// second ends without a message.

#include "core/recording_desktop.h"
#include "program/audit_window_ui.h"
#include "program/main_program_ui.h"
#include "support/test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace zy;
using zytest::TempFolder;

TEST(SecondStart, RaisesTheRunningWindow)
{
    struct Case {
        const char* what;
        std::function<void(QWidget* window)> putAway;
    };
    const Case cases[] = {
        {"minimised", [](QWidget* w) { w->showMinimized(); }},
        {"hidden", [](QWidget* w) { w->hide(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        zytest::BuildFixture(QStringLiteral("access"), dir.path());
        for (const char* f : {"input.xls", "input.dat", "output.dat"})
            zytest::WriteBytes(dir.file(QLatin1String(f)), "x");
        RecordingDesktop first, second;
        MainProgram a(dir.path(), first, dir.file(QStringLiteral("user.conf")));
        ASSERT_TRUE(a.start());
        QWidget* window = a.auditWindow();
        c.putAway(window);
        QTest::qWait(50);
        ASSERT_TRUE(window->isMinimized() || !window->isVisible());

        MainProgram b(dir.path(), second, dir.file(QStringLiteral("user.conf")));
        EXPECT_FALSE(b.start());
        EXPECT_TRUE(second.messages.isEmpty());
        EXPECT_EQ(b.auditWindow(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible() && !window->isMinimized(); }, 10000));
        EXPECT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        a.context().endProgram = [] {};
        window->close();
    }
}
