// The real lwCommon, loaded by name as the module loads it, against a
// temporary SQLite ledger behind the host's business service: the database
// date and the dictionaries, its answers when the service cannot help, and
// the routine types the module calls it through.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "common/lwPubUtils.h"
#include "host/LedgerBusinessService.h"
#include "host/LedgerDatabase.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwLibLoader.h"
#include "rtl/Classes.h"

namespace {

class LwCommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FDatabase = OpenLedgerDatabase(
            {TDatabaseLocation::SQLite, FDir.filePath(QStringLiteral("ledger.sqlite"))});
        FService = std::make_unique<TLedgerBusinessService>(*FDatabase);
        RegisterBusinessService(FService->AsService());
        RegisterLibraryDir(QStringLiteral(LW_RUNTIME_DIR));
        FFill = GetLibProcAddress<TFillDictionaryToItems>(QStringLiteral("lwCommon.dll"),
                                                          QStringLiteral("FillDictionaryToItems"));
        FDate = GetLibProcAddress<TGetDatabaseDate>(QStringLiteral("lwCommon.dll"),
                                                    QStringLiteral("GetDatabaseDate"));
        ASSERT_NE(FFill, nullptr) << "liblwCommon.so missing in " LW_RUNTIME_DIR;
        ASSERT_NE(FDate, nullptr);
    }
    void TearDown() override {
        ClearHostServices();
        FService.reset();
        FDatabase.reset();
    }

    int Fill(const QString& name, TStrings* keys, TStrings* items) {
        return FFill(name.toStdWString().c_str(), keys, items);
    }

    QTemporaryDir FDir;
    std::unique_ptr<TLedgerDatabase> FDatabase;
    std::unique_ptr<TLedgerBusinessService> FService;
    TFillDictionaryToItems FFill = nullptr;
    TGetDatabaseDate FDate = nullptr;
};

} // namespace

TEST_F(LwCommonTest, DatabaseDateIsTheDatabasesClock) {
    const QDateTime answered = DateTimeToQDateTime(FDate());
    EXPECT_LT(std::abs(answered.secsTo(QDateTime::currentDateTime())), 120);
    // The module's DatabaseDate goes through it as well.
    EXPECT_NEAR(DatabaseDate(), FDate(), 2.0 / 86400);

    // No service: the local clock stands in.
    RegisterBusinessService(TBusinessService());
    EXPECT_NEAR(FDate(), Now(), 5.0 / 86400);
}

TEST_F(LwCommonTest, DictionaryFillsBothListsFromIndexZero) {
    TStringList keys, items;
    keys.Add(QStringLiteral("old key"));
    items.Add(QStringLiteral("old item"));
    items.Add(QStringLiteral("second old item"));
    ASSERT_EQ(Fill(QStringLiteral("用户账套"), &keys, &items), 5);
    ASSERT_EQ(keys.Count(), 5);
    ASSERT_EQ(items.Count(), 5);
    for (const TAccountBook& book : FDatabase->AccountSets()) {
        const int i = keys.IndexOf(QString::number(book.Number));
        ASSERT_GE(i, 0) << book.Number;
        EXPECT_EQ(items[i], book.Name);
    }
    EXPECT_EQ(keys[0], QStringLiteral("1"));

    // Either list may be absent.
    TStringList only;
    EXPECT_EQ(Fill(QStringLiteral("用户列表"), nullptr, &only), 5);
    EXPECT_EQ(only[0], QStringLiteral("系统管理员"));
    EXPECT_EQ(Fill(QStringLiteral("用户列表"), &only, nullptr), 5);
    EXPECT_EQ(only[0], QStringLiteral("0001"));

    // A known, empty dictionary empties the lists.
    EXPECT_EQ(Fill(QStringLiteral("管理账套"), &keys, &items), 0);
    EXPECT_EQ(keys.Count(), 0);
    EXPECT_EQ(items.Count(), 0);
}

TEST_F(LwCommonTest, WithoutAnAnswerNothingIsFilledAndZeroAnswered) {
    TStringList keys, items;
    keys.Add(QStringLiteral("k"));
    items.Add(QStringLiteral("i"));
    const auto unchanged = [&]() {
        return keys.Count() == 1 && keys[0] == QStringLiteral("k") && items.Count() == 1 &&
               items[0] == QStringLiteral("i");
    };
    EXPECT_EQ(Fill(QStringLiteral("没有的字典"), &keys, &items), 0);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(FFill(nullptr, &keys, &items), 0);
    EXPECT_TRUE(unchanged());

    // A service that answers something other than a rowset, or fails.
    RegisterBusinessService([](const QString&, const QString&, QString& result, QString&) {
        result = QStringLiteral("<not-a-rowset/>");
        return 0;
    });
    EXPECT_EQ(Fill(QStringLiteral("用户账套"), &keys, &items), 0);
    EXPECT_TRUE(unchanged());
    RegisterBusinessService([](const QString&, const QString&, QString&, QString& error) {
        error = QStringLiteral("server gone");
        return -5;
    });
    EXPECT_EQ(Fill(QStringLiteral("用户账套"), &keys, &items), 0);
    EXPECT_TRUE(unchanged());
}
