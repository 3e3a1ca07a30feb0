#pragma once
// The audit engine over the small "audit" fixture database, built once per test program.

#include "audit/audit_engine.h"
#include "core/recording_desktop.h"
#include "support/engine_answers.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace zytest {

// The configured report colour of these tests.
inline constexpr std::uint32_t kTextColor = 0x123456;

// The database of tests/fixtures/NAME, built once per test program.
inline QString BuiltFixtureFolder(const QString& name)
{
    static std::map<QString, std::unique_ptr<TempFolder>> folders;
    std::unique_ptr<TempFolder>& folder = folders[name];
    if (!folder) {
        folder = std::make_unique<TempFolder>();
        BuildFixture(name, folder->path());
    }
    return folder->path();
}

inline QString AuditFixtureFolder()
{
    return BuiltFixtureFolder(QStringLiteral("audit"));
}

class AuditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.open(Folder())) << db.lastError().toStdString();
        categoryList = db.query(QStringLiteral("select * from list8"));
        records.displaySettings.text.color = kTextColor;
    }

    virtual QString Folder() const { return AuditFixtureFolder(); }

    zy::TariffConnection db;
    AnswerRecords records;
    zy::RecordingDesktop desktop;
    zy::QueryCursor categoryList;
    AuditAnswers engine{db, records, desktop, categoryList};
};

// UTF-8 source text to QString.
inline QString U(const char* text)
{
    return QString::fromUtf8(text);
}

}  // namespace zytest
