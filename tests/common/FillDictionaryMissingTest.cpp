// FillDictionary when the common run-time library is there but lacks the
// dictionary routine (the fixture library answers only the database date),
// or is missing altogether: 0, and neither list is touched, not even put
// into update mode.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/lwPubUtils.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwLibLoader.h"
#include "rtl/Classes.h"

namespace {

class TCountingList : public TStringList {
public:
    int UpdateStates = 0;

protected:
    void SetUpdateState(bool Updating) override {
        ++UpdateStates;
        TStringList::SetUpdateState(Updating);
    }
};

} // namespace

TEST(FillDictionaryMissingTest, NoRoutineOrNoLibraryAnswersZeroAndTouchesNothing) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    for (const QString& dir : {QStringLiteral(LW_FIXTURE_RUNTIME_DIR), empty.path(), QString()}) {
        SCOPED_TRACE(dir.toStdString());
        RegisterLibraryDir(dir);
        if (dir == QStringLiteral(LW_FIXTURE_RUNTIME_DIR)) {
            ASSERT_NE(GetLibProcAddress(QStringLiteral("lwCommon.dll"),
                                        QStringLiteral("GetDatabaseDate")),
                      nullptr)
                << "the fixture library is missing";
        }
        TCountingList keys, items;
        keys.Add(QStringLiteral("k"));
        items.Add(QStringLiteral("i"));
        EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &keys, &items, Variant(true), true),
                  0);
        EXPECT_EQ(FillDictionary(QStringLiteral("用户列表"), &keys, &items), 0);
        EXPECT_EQ(FillDictionary(QStringLiteral("用户列表"), &keys, &items, true), 0);
        EXPECT_EQ(keys.Count(), 1);
        EXPECT_EQ(items.Count(), 1);
        EXPECT_EQ(keys[0], QStringLiteral("k"));
        EXPECT_EQ(items[0], QStringLiteral("i"));
        EXPECT_EQ(keys.UpdateStates + items.UpdateStates, 0);
    }
    RegisterLibraryDir(QString());
}
