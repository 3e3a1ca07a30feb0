#pragma once
// The audit engine over the small "audit" fixture database, built once per test program.

#include "audit/audit_engine.h"
#include "core/recording_desktop.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace zytest {

// The configured report colour of these tests.
inline constexpr std::uint32_t kTextColor = 0x123456;

inline QString AuditFixtureFolder()
{
    static const std::unique_ptr<TempFolder> folder = [] {
        auto f = std::make_unique<TempFolder>();
        BuildFixture(QStringLiteral("audit"), f->path());
        return f;
    }();
    return folder->path();
}

class AuditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.open(AuditFixtureFolder())) << db.lastError().toStdString();
        categoryList = db.query(QStringLiteral("select * from list8"));
        records.displaySettings.text.color = kTextColor;
    }

    zy::TariffConnection db;
    zy::Records records;
    zy::RecordingDesktop desktop;
    zy::QueryCursor categoryList;
    zy::AuditEngine engine{db, records, desktop, categoryList};
};

// UTF-8 source text to QString.
inline QString U(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace zytest
