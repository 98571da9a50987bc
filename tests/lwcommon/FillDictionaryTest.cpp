// FillDictionary of the module's shared helpers over the real lwCommon and
// the host's business service, with dictionaries the test chooses: the
// code-prefix rule and what overrides it, the all-entry, absent lists, and
// the order of the lists' update mode on every path.
#include <gtest/gtest.h>

#include <QMap>

#include "ModalDialogWatcher.h"
#include "common/lwPubUtils.h"
#include "host/LedgerBusinessService.h"
#include "lwfalib/lwHostServices.h"
#include "rtl/Classes.h"
#include "rtl/SysUtils.h"

namespace {

// A database that only knows dictionaries.
class TDictionaryDatabase : public TLedgerDatabase {
public:
    QMap<QString, TDictionaryEntries> Dictionaries;

    TAccountBooks AccountSets() override { return {}; }
    std::shared_ptr<RowStore> QueryLedger(const TLedgerQuery&) override {
        return NewLedgerRowStore();
    }
    std::optional<TDictionaryEntries> Dictionary(const QString& name) override {
        if (!Dictionaries.contains(name))
            return std::nullopt;
        return Dictionaries.value(name);
    }
    TDateTime DatabaseDate() override { return Now(); }
    qint64 LedgerRowCount() override { return 0; }
};

// A string list that writes down when it enters and leaves update mode, and
// that can refuse changes of its items.
class TLoggedList : public TStringList {
public:
    TLoggedList(const char* name, QStringList& log) : FName(QString::fromLatin1(name)), FLog(log) {}
    bool RefusePut = false;

    void Put(int Index, const QString& S) override {
        if (RefusePut)
            throw EListError(QStringLiteral("%1 refuses a change").arg(FName));
        TStringList::Put(Index, S);
    }

protected:
    void SetUpdateState(bool Updating) override {
        FLog << FName + (Updating ? QStringLiteral(" begin") : QStringLiteral(" end"));
        TStringList::SetUpdateState(Updating);
    }

private:
    QString FName;
    QStringList& FLog;
};

QStringList Strings(const TStrings& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << list[i];
    return out;
}

const TDictionaryEntries TwoEntries = {{QStringLiteral("1"), QStringLiteral("A")},
                                       {QStringLiteral("2"), QStringLiteral("B")}};

class FillDictionaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"用户账套", "基金账套", "管理账套", "用户列表", "其他"})
            FDatabase.Dictionaries.insert(QString::fromUtf8(name), TwoEntries);
        FDatabase.Dictionaries.insert(QStringLiteral("单个"),
                                      {{QStringLiteral("7"), QStringLiteral("G")}});
        FDatabase.Dictionaries.insert(QStringLiteral("空的"), {});
        RegisterBusinessService(FService.AsService());
        RegisterLibraryDir(QStringLiteral(LW_RUNTIME_DIR));
    }
    void TearDown() override { ClearHostServices(); }

    TDictionaryDatabase FDatabase;
    TLedgerBusinessService FService{FDatabase};
    QStringList FLog;
    TLoggedList FKeys{"keys", FLog};
    TLoggedList FItems{"items", FLog};
};

} // namespace

TEST_F(FillDictionaryTest, ThePrefixRuleAndWhatOverridesIt) {
    struct TCase {
        const char* Form; // "3", "4" or "5" arguments
        const char* Dictionary;
        Variant Prefix;
        bool Prefixed;
    };
    const QList<TCase> cases = {
        {"3", "用户账套", Variant(), true},
        {"3", "基金账套", Variant(), true},
        {"3", "管理账套", Variant(), true},
        {"3", "用户列表", Variant(), false},
        {"4", "用户列表", Variant(true), true},
        {"4", "基金账套", Variant(false), false},
        {"4", "用户账套", Variant(true), true},
        // Null, an integer 1 and the text "true" leave it to the rule.
        {"5", "用户列表", Variant::MakeNull(), false},
        {"5", "用户列表", Variant(1), false},
        {"5", "用户列表", Variant(QStringLiteral("true")), false},
        {"5", "管理账套", Variant(1), true},
        {"5", "管理账套", Variant(QStringLiteral("false")), true},
        {"5", "管理账套", Variant(false), false},
        {"5", "其他", Variant(true), true},
    };
    for (const TCase& c : cases) {
        const QString name = QString::fromUtf8(c.Dictionary);
        SCOPED_TRACE(std::string(c.Form) + " " + c.Dictionary + " " +
                     (c.Prefix.IsEmpty()  ? ""
                      : c.Prefix.IsNull() ? "null"
                                          : c.Prefix.AsString().toStdString()));
        FKeys.Clear();
        FItems.Clear();
        int count = -1;
        if (c.Form[0] == '3')
            count = FillDictionary(name, &FKeys, &FItems);
        else if (c.Form[0] == '4')
            count = FillDictionary(name, &FKeys, &FItems, c.Prefix.AsBoolean());
        else
            count = FillDictionary(name, &FKeys, &FItems, c.Prefix, false);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(Strings(FKeys), (QStringList{"1", "2"}));
        const QStringList expected = c.Prefixed ? QStringList{"1_A", "2_B"} : QStringList{"A", "B"};
        EXPECT_EQ(Strings(FItems), expected);
    }
    // The names are compared whole and with their case.
    FDatabase.Dictionaries.insert(QStringLiteral("用户账套2"), TwoEntries);
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套2"), &FKeys, &FItems), 2);
    EXPECT_EQ(Strings(FItems), (QStringList{"A", "B"}));
}

TEST_F(FillDictionaryTest, TheAllEntryNeedsMoreThanOneEntry) {
    EXPECT_EQ(FillDictionary(QStringLiteral("单个"), &FKeys, &FItems, Variant(), true), 1);
    EXPECT_EQ(Strings(FKeys), QStringList{"7"});
    EXPECT_EQ(Strings(FItems), QStringList{"G"});

    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &FKeys, &FItems, Variant(), true), 2);
    EXPECT_EQ(Strings(FKeys), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(Strings(FItems), (QStringList{"<全部>", "1_A", "2_B"}));

    // Only into the list that is given; the prefix needs both lists.
    TStringList items;
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), nullptr, &items, Variant(), true), 2);
    EXPECT_EQ(Strings(items), (QStringList{"<全部>", "A", "B"}));
    TStringList keys;
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &keys, nullptr, Variant(), true), 2);
    EXPECT_EQ(Strings(keys), (QStringList{"0", "1", "2"}));
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), nullptr, nullptr, Variant(), true), 2);
}

TEST_F(FillDictionaryTest, ZeroEntriesMeanNoPrefixAndNoAllEntry) {
    FKeys.Add(QStringLiteral("kept"));
    FItems.Add(QStringLiteral("kept"));
    // Unknown to the host: the library warns, answers 0 and fills nothing.
    {
        ModalDialogWatcher watcher;
        EXPECT_EQ(FillDictionary(QStringLiteral("没有"), &FKeys, &FItems, Variant(true), true), 0);
        EXPECT_EQ(watcher.Count(), 1);
    }
    EXPECT_EQ(Strings(FKeys), QStringList{"kept"});
    EXPECT_EQ(Strings(FItems), QStringList{"kept"});
    // Known and empty: the library empties the lists; nothing is added.
    EXPECT_EQ(FillDictionary(QStringLiteral("空的"), &FKeys, &FItems, Variant(true), true), 0);
    EXPECT_EQ(FKeys.Count(), 0);
    EXPECT_EQ(FItems.Count(), 0);
}

TEST_F(FillDictionaryTest, UpdateModeEndsItemsFirstOnEveryPath) {
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &FKeys, &FItems), 2);
    EXPECT_EQ(FLog, (QStringList{"items begin", "keys begin", "items end", "keys end"}));

    // A failure while the items are prefixed passes to the caller after
    // both lists have left update mode, items first.
    FLog.clear();
    FItems.RefusePut = true;
    EXPECT_THROW(FillDictionary(QStringLiteral("用户账套"), &FKeys, &FItems), EListError);
    EXPECT_EQ(FLog, (QStringList{"items begin", "keys begin", "items end", "keys end"}));
    EXPECT_EQ(FKeys.UpdateCount(), 0);
    EXPECT_EQ(FItems.UpdateCount(), 0);

    // Only the lists given.
    FLog.clear();
    FItems.RefusePut = false;
    EXPECT_EQ(FillDictionary(QStringLiteral("用户列表"), &FKeys, nullptr), 2);
    EXPECT_EQ(FLog, (QStringList{"keys begin", "keys end"}));
}

TEST_F(FillDictionaryTest, WithoutTheLibraryNothingIsTouched) {
    FKeys.Add(QStringLiteral("kept"));
    FItems.Add(QStringLiteral("kept"));
    FLog.clear();
    RegisterLibraryDir(QString());
    EXPECT_EQ(FillDictionary(QStringLiteral("用户账套"), &FKeys, &FItems, Variant(true), true), 0);
    EXPECT_EQ(Strings(FKeys), QStringList{"kept"});
    EXPECT_EQ(Strings(FItems), QStringList{"kept"});
    EXPECT_TRUE(FLog.isEmpty()) << FLog.join(", ").toStdString();
}
