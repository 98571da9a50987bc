// The refresh cycle: binding, positioning by key or record number, the sort
// text, the selection check, and what a failure leaves behind.

#include <gtest/gtest.h>

#include "ListFrameFixture.h"

namespace {

// Strips the rows one after another, each result feeding the next call. The document comes by
// value, so the caller's text changes only when it assigns the result, as the delete test does
// with f->Xml.
QString WithoutRows(QString xml, std::initializer_list<const char*> markers) {
    for (const char* m : markers)
        xml = WithoutRow(xml, QLatin1String(m));
    return xml;
}

TEST(Refresh, WithoutHandlerNothingHappens) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    TDataSet* ds = f->ADODataSet1;
    ds->SetRecNo(3);
    // Row 5's key is read through a temporary active record, so the data set itself stays on
    // record 3. The key must belong to another row than the current one: otherwise a wrongly
    // performed locate would end on record 3 as well and go unnoticed.
    const Variant row5 = [&] {
        TDataSet::ActiveRecordScope at(*ds, 5);
        return f->CurrentKey();
    }();
    f->OnRefresh = nullptr;
    // A shape other than the default, so that a refresh which set the hourglass and then reset to
    // crDefault would be caught too.
    Screen->SetCursor(crIBeam);
    f->RefreshData(row5);
    f->RefreshList();
    EXPECT_EQ(ds->RecNo(), 3) << "no locate";
    EXPECT_EQ(Screen->Cursor(), crIBeam);
    // The one count comes from the refresh made before the handler was removed.
    EXPECT_EQ(f->RefreshCount, 1);
    Screen->SetCursor(crDefault);
}

TEST(Refresh, FirstRefreshBindsAndTakesTheFirstFieldAsKey) {
    FrameHost host;
    // The empty key list is the point here: the first refresh has to fill it from the loaded
    // fields.
    auto* f = host.Add(alClient, QString());
    EXPECT_EQ(f->dsData->DataSet(), nullptr);
    // A key is given, but without key fields nothing is located.
    f->RefreshData(Variant(2));
    EXPECT_EQ(f->dsData->DataSet(), f->ADODataSet1);
    EXPECT_EQ(f->LookField(), QStringLiteral("L_ZTBH"));
    EXPECT_EQ(f->KeyFields().ToStringList(), QStringList{"L_ZTBH"});
    EXPECT_EQ(f->ADODataSet1->RecNo(), 1);
    // The grid shows the rows.
    EXPECT_EQ(f->DBGridEh1->model()->rowCount(), 8);

    // The next refresh locates by that key.
    f->RefreshData(Variant(2));
    // Several rows can share this key, since the key is now L_ZTBH alone: Row6 has the value 2 as
    // well. The locate stops at the first match in row order, which is Row4.
    EXPECT_EQ(Current(f->ADODataSet1), QStringLiteral("Row4"));
}

TEST(Refresh, HourglassAndDisabledControlsWhileTheHandlerRuns) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    EXPECT_FALSE(f->SeenDisabled) << "nothing was bound yet";
    EXPECT_EQ(f->SeenCursor, crHourGlass);
    // Neither the default nor the hourglass, so the check below tells restoring the previous
    // cursor from merely resetting it.
    Screen->SetCursor(crHandPoint);
    f->RefreshList();
    EXPECT_TRUE(f->SeenDisabled);
    EXPECT_EQ(f->SeenCursor, crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crHandPoint);
    EXPECT_FALSE(f->ADODataSet1->ControlsDisabled());
    // Screen is shared by the tests of this process, so the cursor is put back for the next one.
    Screen->SetCursor(crDefault);
}

TEST(Refresh, NullKeyRelocatesTheCurrentRow) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    TDataSet* ds = f->ADODataSet1;
    ASSERT_TRUE(GoTo(ds, QStringLiteral("VC_BZ"), QStringLiteral("Row6")));
    f->Xml = Reversed(f->Xml);
    f->RefreshList();
    EXPECT_EQ(Current(ds), QStringLiteral("Row6"));
    // Reversing eight rows moves record 6 to 8 - 6 + 1 = 3. Staying on record 6 would show Row3,
    // so the number proves that the key was followed.
    EXPECT_EQ(ds->RecNo(), 3);

    // The row is gone: the data set stays where the reload left it; the old
    // record number is not used.
    ds->SetRecNo(6);
    ASSERT_EQ(Current(ds), QStringLiteral("Row3"));
    f->Xml = WithoutRow(f->Xml, QStringLiteral("Row3"));
    f->RefreshData(Null());
    // Seven rows remain, in the order 8, 7, 6, 5, 4, 2, 1. Reusing record number 6 would have
    // given Row2. A given key that is not found behaves differently: there the old record number
    // does count.
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(Current(ds), QStringLiteral("Row8"));
}

TEST(Refresh, KeysCompareTextWithoutCaseAndAsWholeValues) {
    FrameHost host;
    auto* f = host.Add(alClient, QStringLiteral("VC_BZ"));
    f->RefreshList();
    TDataSet* ds = f->ADODataSet1;
    f->RefreshData(Variant(QStringLiteral("row5")));
    EXPECT_EQ(Current(ds), QStringLiteral("Row5"));
    // "Row" is a prefix of every row, not a row: the old record number.
    f->RefreshData(Variant(QStringLiteral("Row")));
    EXPECT_EQ(Current(ds), QStringLiteral("Row5"));
}

// One delete: the row it starts from, the rows missing after the reload, and the position expected
// then. The removed rows may include others than the current one, as when somebody else deletes at
// the same time.
struct DeleteCase {
    const char* name;
    const char* current;
    std::initializer_list<const char*> removed;
    int recNo; // afterwards; -1: empty
    const char* now;
};

TEST(Refresh, AfterADeleteTheOldRecordNumberClipped) {
    // The expected position is the smaller of the old record number and the new row count. For
    // "list got shorter", record 7 meets the five rows 1, 3, 4, 5, 8 and is clipped to 5, which is
    // Row8. For "rows before it went too", record 5 still fits into 2, 3, 4, 6, 7, 8 and lands on
    // Row7, not on Row6, the deleted row's neighbour.
    const DeleteCase cases[] = {
        {"middle row", "Row5", {"Row5"}, 5, "Row6"},
        {"first row", "Row1", {"Row1"}, 1, "Row2"},
        {"last row", "Row8", {"Row8"}, 7, "Row7"},
        {"list got shorter", "Row7", {"Row7", "Row6", "Row2"}, 5, "Row8"},
        {"rows before it went too", "Row5", {"Row5", "Row1"}, 5, "Row7"},
        {"emptied",
         "Row4",
         {"Row1", "Row2", "Row3", "Row4", "Row5", "Row6", "Row7", "Row8"},
         -1,
         ""},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHost host;
        auto* f = host.Add(alClient);
        f->RefreshList();
        TDataSet* ds = f->ADODataSet1;
        ASSERT_TRUE(GoTo(ds, QStringLiteral("VC_BZ"), QLatin1String(c.current)));
        Variant deleted;
        // The handler changes the source document, not the data set. The rows vanish from the list
        // only through the refresh that follows its true result.
        f->OnDelNode = TEditNodeEvent(f, [&](const Variant& key) {
            deleted = key;
            f->Xml = WithoutRows(f->Xml, c.removed);
            return true;
        });
        // Taken before the command runs, because afterwards the current row is a different one.
        const Variant before = f->CurrentKey();
        ASSERT_TRUE(f->acDel->Execute());
        EXPECT_EQ(deleted, before);
        // One refresh from the setup and exactly one caused by the delete.
        EXPECT_EQ(f->RefreshCount, 2);
        if (c.recNo < 0) {
            EXPECT_TRUE(ds->IsEmpty());
        } else {
            EXPECT_EQ(ds->RecNo(), c.recNo);
            EXPECT_EQ(Current(ds), QLatin1String(c.now));
        }
    }
}

struct FailureCase {
    const char* name;
    // Sets up the failure on the frame (after a first good refresh).
    std::function<void(TTestListFrame*)> arrange;
    const char* message; // part of the message that passes on
};

TEST(Refresh, FailureRestoresCursorAndControlsAndPassesOn) {
    const FailureCase cases[] = {
        {"the handler raises",
         [](TTestListFrame* f) {
             // The hook runs inside the refresh handler, so the exception leaves in the middle of
             // the refresh, with the hourglass set and the controls disabled.
             f->Hook = [](TDataSet*&) -> bool {
                 throw EDatabaseError(QStringLiteral("boom"));
             };
         },
         "boom"},
        {"the document is not ADO XML",
         [](TTestListFrame* f) { f->Xml = QStringLiteral("<xml><nothing/></xml>"); }, "schema"},
        {"the handler closes the data set, then raises",
         [](TTestListFrame* f) {
             // Closing first checks that the controls are enabled again even when the data set is
             // no longer open.
             f->Hook = [f](TDataSet*&) -> bool {
                 f->ADODataSet1->Close();
                 throw EDatabaseError(QStringLiteral("closed and failed"));
             };
         },
         "closed and failed"},
        {"a key field the new rows lack",
         [](TTestListFrame* f) {
             // The column is renamed in the schema and in the rows, so the document stays
             // consistent and still loads. What fails is the key list, which goes on naming
             // L_TZLB.
             f->Xml.replace(QStringLiteral("name='L_TZLB'"), QStringLiteral("name='L_KIND'"));
             f->Xml.replace(QStringLiteral(" L_TZLB="), QStringLiteral(" L_KIND="));
         },
         "L_TZLB"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameHost host;
        auto* f = host.Add(alClient);
        f->RefreshList();
        TADODataSet* ds = f->ADODataSet1;
        c.arrange(f);
        Screen->SetCursor(crIBeam);
        const QString message = ErrorOf([&] { f->RefreshList(); });
        EXPECT_TRUE(message.contains(QLatin1String(c.message))) << message.toStdString();
        EXPECT_TRUE(f->SeenDisabled);
        EXPECT_EQ(f->SeenCursor, crHourGlass);
        EXPECT_EQ(Screen->Cursor(), crIBeam);
        EXPECT_FALSE(ds->ControlsDisabled());
        Screen->SetCursor(crDefault);

        // The grid follows the data set again (closed first: the rows of the
        // last case lack a key field).
        f->Hook = nullptr;
        // A refresh without a given key starts from the current row's key, and reading that raises
        // while a key field is missing. On a closed data set the key is simply Null.
        ds->Close();
        // Seven rows instead of eight, so the count below cannot come from rows the grid showed
        // earlier.
        f->Xml = WithoutRow(FixtureText("ledger.xml"), QStringLiteral("Row8"));
        f->RefreshList();
        EXPECT_EQ(f->DBGridEh1->model()->rowCount(), 7);
    }
}

TEST(Refresh, ReplacedOrMissingDataSet) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    auto* other = new TADODataSet(host.Form);
    other->SetRecordset(AdoXml::Read(FixtureText("ledger.xml")));
    // Starts on another row than the one current in the old data set, so ending on Row6 means the
    // refresh moved it.
    other->SetRecNo(4);
    // The data set pointer comes by reference; assigning to it is how a handler hands over a
    // different one.
    f->Hook = [other](TDataSet*& ds) {
        ds = other;
        return false;
    };
    f->ADODataSet1->SetRecNo(6);
    f->RefreshList();
    EXPECT_EQ(f->dsData->DataSet(), other);
    EXPECT_EQ(Current(other), QStringLiteral("Row6")) << "positioned on the old key";
    // The refresh disabled the data set bound at its start. That one must be enabled again,
    // although another is bound by the end; otherwise it would stay disabled for good.
    EXPECT_FALSE(f->ADODataSet1->ControlsDisabled()) << "the replaced one follows again";
    EXPECT_FALSE(other->ControlsDisabled());

    // A handler that hands back no data set unbinds the grid.
    f->Hook = [](TDataSet*& ds) {
        ds = nullptr;
        return false;
    };
    f->RefreshList();
    EXPECT_EQ(f->dsData->DataSet(), nullptr);
    EXPECT_FALSE(other->ControlsDisabled());
    EXPECT_TRUE(f->CurrentKey().IsNull());
}

TEST(Refresh, SortTextIsSetAgainOnTheReloadedRows) {
    for (bool sortEnabled : {true, false}) {
        SCOPED_TRACE(sortEnabled);
        FrameHost host;
        auto* f = host.Add(alClient);
        f->SetSortEnabled(sortEnabled);
        f->RefreshList();
        TADODataSet* ds = f->ADODataSet1;
        ds->SetSort(QStringLiteral("D_RQ DESC"));
        // Done after the sort is set, since sorting changes which record number Row4 has.
        ASSERT_TRUE(GoTo(ds, QStringLiteral("VC_BZ"), QStringLiteral("Row4")));
        f->RefreshList();
        // The reload drops the sort text, and the frame restores it only while sorting is enabled.
        // Row4 is found again by key in both rounds.
        EXPECT_EQ(ds->Sort(), sortEnabled ? QStringLiteral("D_RQ DESC") : QString());
        EXPECT_EQ(Current(ds), QStringLiteral("Row4"));
    }
    // A remembered sort is not forced on a closed data set.
    FrameHost host;
    auto* f = host.Add(alClient);
    f->SetSortEnabled(true);
    f->RefreshList();
    f->ADODataSet1->SetSort(QStringLiteral("VC_BZ"));
    // Returning false leaves the data set as the hook left it, here closed, so the refresh ends
    // with a remembered sort and no rows to apply it to.
    f->Hook = [f](TDataSet*&) {
        f->ADODataSet1->Close();
        return false;
    };
    EXPECT_NO_THROW(f->RefreshList());
    EXPECT_FALSE(f->ADODataSet1->Active());
}

TEST(Refresh, SelectionKeepsOnlyRowsThatAreThereAndAllowed) {
    FrameHost host;
    auto* f = host.Add(alClient);
    f->RefreshList();
    TDataSet* ds = f->ADODataSet1;
    // Finds a row by its marker and returns its key without moving the cursor. The inner lambda
    // finishes its scan, and with it its own scopes, before the outer scope is set to the row
    // found.
    const auto keyOf = [&](const char* marker) {
        TDataSet::ActiveRecordScope scope(*ds, [&] {
            for (int r = 1; r <= ds->RecordCount(); ++r) {
                TDataSet::ActiveRecordScope at(*ds, r);
                if (Current(ds) == QLatin1String(marker))
                    return r;
            }
            return 0;
        }());
        return f->CurrentKey();
    };

    f->SetMultiSelect(true);
    f->RefreshList();
    ASSERT_EQ(f->SelectList()->Count(), 1) << "an empty selection takes the current row";
    EXPECT_EQ(f->SelectList()->Get(0), keyOf("Row1"));

    f->SelectList()->Clear();
    for (const char* m : {"Row3", "Row5", "Row7"})
        f->SelectList()->Add(keyOf(m));
    const Variant row5 = keyOf("Row5");
    // The key is captured by value, so the veto keeps meaning the same row after reloads. It
    // applies to Row5 alone and leaves can untouched otherwise.
    f->OnCanSelect = TCanSelectEvent(f, [row5](const Variant& key, bool& can) {
        if (key == row5)
            can = false;
    });
    ASSERT_TRUE(GoTo(ds, QStringLiteral("VC_BZ"), QStringLiteral("Row2")));
    f->Xml = WithoutRow(f->Xml, QStringLiteral("Row3"));
    f->RefreshList();
    // Of the three keys, Row3 is dropped because its row is gone and Row5 because the host refuses
    // it, so both reasons are covered by one refresh.
    ASSERT_EQ(f->SelectList()->Count(), 1);
    EXPECT_EQ(f->SelectList()->Get(0), keyOf("Row7"));
    EXPECT_EQ(Current(ds), QStringLiteral("Row2")) << "the check moved the cursor; back on the key";

    // When nothing is left, the current row is selected.
    f->Xml = WithoutRow(f->Xml, QStringLiteral("Row7"));
    f->RefreshList();
    ASSERT_EQ(f->SelectList()->Count(), 1);
    // The veto is still attached; Row2 gets in because it is the current row and the host allows
    // it.
    EXPECT_EQ(f->SelectList()->Get(0), keyOf("Row2"));

    // Without data the list is emptied.
    f->Hook = [](TDataSet*& ds) {
        ds = nullptr;
        return false;
    };
    f->RefreshData(Null());
    EXPECT_EQ(f->SelectList()->Count(), 0);
}

} // namespace
