// The real lwCommon, loaded by name as the module loads it, against a
// temporary SQLite ledger behind the host's business service: the database
// date and the dictionaries, its answers when the service cannot help, and
// the routine types the module calls it through.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTemporaryDir>

#include "ElfExports.h"
#include "ModalDialogWatcher.h"
#include "common/lwPubUtils.h"
#include "host/LedgerBusinessService.h"
#include "host/LedgerDatabase.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwLibLoader.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

// Calls the two routines lwCommon exports through pointers looked up by name, with a business
// service over a new SQLite file as their source. SetUp opens the ledger, registers the service
// and the library directory, and then fetches the pointers, since the lookup needs the directory.
// The tests call the pointers directly or through Fill and compare the lists with what the
// database itself reports. To provoke failures they register another service in place of the
// fixture's, and ModalDialogWatcher counts the warnings that follow.
class LwCommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        // The tests add no rows, so the counts they expect, such as 5, come from what opening a
        // new ledger file puts there.
        FDatabase = OpenLedgerDatabase(
            {TDatabaseLocation::SQLite, FDir.filePath(QStringLiteral("ledger.sqlite"))});
        FService = std::make_unique<TLedgerBusinessService>(*FDatabase);
        RegisterBusinessService(FService->AsService());
        RegisterLibraryDir(QStringLiteral(LW_RUNTIME_DIR));
        FFill = GetLibProcAddress<TFillDictionaryToItems>(QStringLiteral("lwCommon.dll"),
                                                          QStringLiteral("FillDictionaryToItems"));
        FDate = GetLibProcAddress<TGetDatabaseDate>(QStringLiteral("lwCommon.dll"),
                                                    QStringLiteral("GetDatabaseDate"));
        // A fatal failure in SetUp keeps the test body from running, so no test calls through a
        // null pointer.
        ASSERT_NE(FFill, nullptr) << "liblwCommon.so missing in " LW_RUNTIME_DIR;
        ASSERT_NE(FDate, nullptr);
    }
    void TearDown() override {
        // The registration goes first, then the service, then the database the service was built
        // on, so that each is gone before what it refers to.
        ClearHostServices();
        FService.reset();
        FDatabase.reset();
    }

    int Fill(const QString& name, TStrings* keys, TStrings* items) {
        // The wide string is a temporary that lives until the call returns. This helper cannot
        // pass a null name; a test that needs one calls FFill itself.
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
    // One stale key and two stale items: a fill that appended would leave 6 keys and 7 items
    // instead of 5 and 5.
    ASSERT_EQ(Fill(QStringLiteral("用户账套"), &keys, &items), 5);
    ASSERT_EQ(keys.Count(), 5);
    ASSERT_EQ(items.Count(), 5);
    for (const TAccountBook& book : FDatabase->AccountSets()) {
        // Finding the row by number leaves the order open, but the name must stand at the same
        // index in the other list.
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

// A call that fails answers 0 and leaves the lists as they were, after one
// warning that names the dictionary and the cause; nothing is thrown.
TEST_F(LwCommonTest, WithoutAnAnswerNothingIsFilledAndZeroAnsweredAfterOneWarning) {
    TStringList keys, items;
    keys.Add(QStringLiteral("k"));
    items.Add(QStringLiteral("i"));
    const auto unchanged = [&]() {
        return keys.Count() == 1 && keys[0] == QStringLiteral("k") && items.Count() == 1 &&
               items[0] == QStringLiteral("i");
    };
    struct TCase {
        const char* Name;
        TBusinessService Service; // empty: the host's own
        const char* Cause;
    };
    const TCase cases[] = {
        {"unknown dictionary", {}, "unknown dictionary"},
        {"no rowset",
         [](const QString&, const QString&, QString& result, QString&) {
             // The answer 0 reports success, yet the text cannot be read as rows. The empty Cause
             // matches any text, so this case checks just the opening words of the warning.
             result = QStringLiteral("<not-a-rowset/>");
             return 0;
         },
         ""},
        {"negative answer",
         [](const QString&, const QString&, QString&, QString& error) {
             error = QStringLiteral("server gone");
             return -5;
         },
         "server gone"},
        {"negative answer without a text",
         [](const QString&, const QString&, QString&, QString&) { return -7; }, "-7"},
        {"service throws",
         [](const QString&, const QString&, QString&, QString&) -> int {
             throw EDatabaseError(QStringLiteral("table lw_dictionary damaged"));
         },
         "table lw_dictionary damaged"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The first case has no service of its own and relies on the one from SetUp. It must stay
        // first, because a service registered here remains for the cases after it.
        if (c.Service)
            RegisterBusinessService(c.Service);
        const QString name = c.Service ? QStringLiteral("用户账套") : QStringLiteral("没有的字典");
        ModalDialogWatcher watcher;
        EXPECT_EQ(Fill(name, &keys, &items), 0);
        EXPECT_TRUE(unchanged());
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(
            watcher.Dialogs()[0].text.startsWith(QStringLiteral("无法读取字典“%1”：").arg(name)))
            << watcher.Dialogs()[0].text.toStdString();
        EXPECT_TRUE(watcher.Dialogs()[0].text.contains(QString::fromLatin1(c.Cause)))
            << watcher.Dialogs()[0].text.toStdString();
    }
    // No name: nothing asked, nothing said.
    ModalDialogWatcher watcher;
    // The throwing service of the last case is still registered, so asking it would have brought
    // up a warning; a count of 0 shows it was not asked.
    EXPECT_EQ(FFill(nullptr, &keys, &items), 0);
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(watcher.Count(), 0);
}

// On 32-bit x86 FillDictionaryToItems removes its three pointer arguments
// itself, as the module's stdcall pointer type expects (GetDatabaseDate has
// none, so both conventions look alike there).
TEST(LwCommonExports, FillDictionaryToItemsUsesTheStandardCallConventionOn32BitX86) {
#if !defined(__i386__)
    GTEST_SKIP() << "one calling convention only on this target";
#else
    const TElfExports exports = ReadElfExports(QStringLiteral(LW_RUNTIME_DIR "/") +
                                               LibraryFileName(QStringLiteral("lwCommon")));
    ASSERT_TRUE(exports.Error.isEmpty()) << exports.Error.toStdString();
    const TElfExport* fill = exports.Find(QStringLiteral("FillDictionaryToItems"));
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(ReturnsPoppingArguments(fill->Code, 12));
#endif
}
