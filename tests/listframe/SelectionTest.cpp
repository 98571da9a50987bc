// Multiple selection with real clicks on the grid (plain, Ctrl, Shift, right,
// on the check boxes and on the "选择" title), ranges in the grid's sorted and
// filtered order, select all or none, the selection across refreshes, the
// bookmark walk of a data set that is not an ADO data set, the verification
// columns and commands, and what the cell painter draws.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

#include "ListFrameFixture.h"
#include "grid/ToolCtrlsEh.h"
#include "lwfalib/lwHostServices.h"
#include "lwfalib/lwLibLoader.h"
#include "vcl/Menus.h"

namespace {

const QString KeyFields = QStringLiteral("L_ZTBH;D_RQ;L_TZLB");

// Grid columns with the check-box column first: 0 indicator, 1 "_Select",
// 2 account set, 3 date, ...
constexpr int kCheckCol = 1;
constexpr int kDataCol = 3;

// The VC_BZ marker of a row key (the current row is kept).
QString MarkerOf(TTestListFrame* f, const Variant& key) {
    TADODataSet* ds = f->ADODataSet1;
    const TBookmark bm = ds->Bookmark();
    ds->DisableControls();
    QString marker = QStringLiteral("?");
    if (ds->Locate(KeyFields, key, loCaseInsensitive))
        marker = Current(ds);
    ds->GotoBookmark(bm);
    ds->EnableControls();
    return marker;
}

// The selection as markers, in list order.
QStringList Selected(TTestListFrame* f) {
    QStringList out;
    if (!f->SelectList())
        return {QStringLiteral("<no list>")};
    for (int i = 0; i < f->SelectList()->Count(); ++i)
        out << MarkerOf(f, f->SelectList()->Get(i));
    return out;
}

QStringList Rows(std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("Row%1").arg(n);
    return out;
}

// A real click on grid cell (col, row) with the button and the keys.
void ClickCell(TDBGridEh* grid, int col, int row, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const TRect r = grid->CellRect(col, row);
    ASSERT_FALSE(r.IsEmpty()) << "cell " << col << "," << row;
    QPoint local;
    QWidget* w = HitWidget(grid, Centre(r), &local);
    QTest::mouseClick(w, button, keys, local);
    // A right click opens the grid's pop-up menu; close it so that it does
    // not take the next clicks.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

QString NoRows(QString xml) {
    for (int i = 1; i <= 8; ++i)
        xml = WithoutRow(xml, QStringLiteral("Row%1").arg(i));
    return xml;
}

// A shown ledger list with multi-select on over its rows.
class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        F = Host.Add(alClient);
        Host.Show();
        F->RefreshList();
        F->SetMultiSelect(true);
        G = F->DBGridEh1;
    }
    // Refuses the row with this marker.
    void Refuse(const QString& marker) {
        F->OnCanSelect = TCanSelectEvent(F, [this, marker](const Variant& key, bool& can) {
            ++CanSelectCalls;
            // Read the marker from the key itself: the painter asks while a
            // row is being drawn.
            if (MarkerOfKey(key) == marker)
                can = false;
        });
    }
    // The marker by the fixture's unique (account set, date, kind).
    QString MarkerOfKey(const Variant& key) {
        for (const auto& [m, k] : Keys)
            if (k == key)
                return m;
        return {};
    }
    void RememberKeys() {
        Keys.clear();
        for (int r = 1; r <= F->ADODataSet1->RecordCount(); ++r) {
            TDataSet::ActiveRecordScope at(*F->ADODataSet1, r);
            Keys.emplace_back(Current(F->ADODataSet1), F->CurrentKey());
        }
    }

    FrameHost Host;
    TTestListFrame* F = nullptr;
    TDBGridEh* G = nullptr;
    int CanSelectCalls = 0;
    std::vector<std::pair<QString, Variant>> Keys;
};

TEST_F(Selection, SwitchingOnAddsTheCheckColumnAndSelectsTheCurrentRow) {
    TColumnEh* c = G->Columns()->Items(0);
    EXPECT_EQ(c->FieldName(), QStringLiteral("_Select"));
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("选择"));
    EXPECT_EQ(c->Width(), ScaleBy96(30));
    EXPECT_TRUE(c->Checkboxes());
    EXPECT_TRUE(G->OnMouseDown.IsBoundTo(F));
    EXPECT_TRUE(G->OnTitleClick.IsBoundTo(F));
    EXPECT_EQ(Selected(F), Rows({1}));

    // Off: list, column and handlers go; a handler of another object stays.
    TObject other;
    bool called = false;
    G->OnTitleClick = TDBGridEhClickEvent(&other, [&](TColumnEh*) { called = true; });
    F->SetMultiSelect(false);
    EXPECT_FALSE(F->MultiSelect());
    EXPECT_EQ(F->SelectList(), nullptr);
    EXPECT_EQ(F->ColumnByField(QStringLiteral("_Select"), false), nullptr);
    EXPECT_FALSE(G->OnMouseDown);
    EXPECT_TRUE(G->OnTitleClick.IsBoundTo(&other));
    // Clicks now select nothing and do not fail.
    ClickCell(G, kDataCol - 1, 2);
    EXPECT_EQ(F->ADODataSet1->RecNo(), 2);
}

TEST(SelectionStart, ClosedOrEmptyDataStartsWithAnEmptyList) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "closed");
        FrameHost host;
        auto* f = host.Add(alClient);
        host.Show();
        if (empty) {
            f->Xml = NoRows(f->Xml);
            f->RefreshList();
            ASSERT_TRUE(f->ADODataSet1->Active());
        }
        f->SetMultiSelect(true);
        ASSERT_NE(f->SelectList(), nullptr);
        EXPECT_EQ(f->SelectList()->Count(), 0);
        // No data: clicks and the title do nothing.
        QPoint local;
        QWidget* w = HitWidget(f->DBGridEh1, QPoint(60, 40), &local);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, local);
        EXPECT_EQ(f->SelectList()->Count(), 0);
    }
}

TEST(SelectionStart, FrozenColumnsFollowTheCheckColumnAndTheStatusColumn) {
    struct Case {
        int frozen, withSelect, withBoth;
    };
    for (const Case c : {Case{2, 3, 4}, Case{0, 0, 0}}) {
        SCOPED_TRACE(c.frozen);
        FrameHost host;
        auto* f = host.Add(alClient);
        f->DBGridEh1->SetFrozenCols(c.frozen);
        f->SetMultiSelect(true);
        EXPECT_EQ(f->DBGridEh1->FrozenCols(), c.withSelect);
        f->SetVerifyEnabled(true);
        EXPECT_EQ(f->DBGridEh1->FrozenCols(), c.withBoth);
        f->SetVerifyEnabled(false);
        EXPECT_EQ(f->DBGridEh1->FrozenCols(), c.withSelect);
        f->SetMultiSelect(false);
        EXPECT_EQ(f->DBGridEh1->FrozenCols(), c.frozen);
    }
}

TEST_F(Selection, PlainClicksReplaceTheSelectionAndWithMultiSelectExToggle) {
    ClickCell(G, kDataCol, 3);
    ClickCell(G, kDataCol, 5);
    EXPECT_EQ(Selected(F), Rows({5}));

    F->SetMultiSelectEx(true);
    ClickCell(G, kDataCol, 3);
    EXPECT_EQ(Selected(F), Rows({5, 3}));
    ClickCell(G, kDataCol, 5);
    EXPECT_EQ(Selected(F), Rows({3}));
    // The indicator column counts as an ordinary column.
    ClickCell(G, 0, 6);
    EXPECT_EQ(Selected(F), Rows({3, 6}));
}

TEST_F(Selection, CtrlClickTogglesAndCtrlAltActsAsAPlainClick) {
    ClickCell(G, kDataCol, 2);
    ClickCell(G, kDataCol, 4, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(F), Rows({2, 4}));
    ClickCell(G, kDataCol, 2, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(Selected(F), Rows({4}));
    ClickCell(G, kDataCol, 6, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(Selected(F), Rows({6}));
    // The Ctrl-click sets the anchor: Shift-click spans from row 4.
    ClickCell(G, kDataCol, 4, Qt::LeftButton, Qt::ControlModifier);
    ClickCell(G, kDataCol, 2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F), Rows({2, 3, 4}));
}

TEST_F(Selection, ShiftBeforeAnyAnchorOnlySetsTheAnchor) {
    ClickCell(G, kDataCol, 4, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F), Rows({1}));
    ClickCell(G, kDataCol, 6, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Selected(F), Rows({4, 5, 6}));
}

TEST_F(Selection, ShiftRangesFollowTheGridsSortAndFilter) {
    struct Case {
        const char* sort;
        const char* filter;
        int anchor, far, near;
        QStringList first, second;
    };
    const Case cases[] = {
        {"", "", 3, 7, 5, Rows({3, 4, 5, 6, 7}), Rows({3, 4, 5})},
        // Grid order Row8 .. Row1: grid rows 3..7 are Row6 .. Row2.
        {"VC_BZ DESC", "", 3, 7, 5, Rows({6, 5, 4, 3, 2}), Rows({6, 5, 4})},
        // Kind 1 only (Row1, 3, 4, 5, 7), descending: Row7, 5, 4, 3, 1.
        {"VC_BZ DESC", "L_TZLB = 1", 2, 5, 3, Rows({5, 4, 3, 1}), Rows({5, 4})},
        // Clicking upwards gives the same rows in the grid's order.
        {"VC_BZ DESC", "", 7, 3, 5, Rows({6, 5, 4, 3, 2}), Rows({4, 3, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sort << " / " << c.filter << " from " << c.anchor);
        F->ADODataSet1->SetSort(QString::fromLatin1(c.sort));
        F->ADODataSet1->SetFilter(QString::fromLatin1(c.filter));
        F->ADODataSet1->SetFiltered(*c.filter != 0);
        ClickCell(G, kDataCol, c.anchor);
        ClickCell(G, kDataCol, c.far, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(Selected(F), c.first);
        ClickCell(G, kDataCol, c.near, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(Selected(F), c.second);
    }
}

TEST_F(Selection, RightClicksKeepTheSelectionOrToggleACheckBox) {
    ClickCell(G, kDataCol, 3);
    ClickCell(G, kDataCol, 5, Qt::RightButton);
    EXPECT_EQ(Selected(F), Rows({3}));
    // The anchor is gone: Shift-click only sets it again.
    ClickCell(G, kDataCol, 6, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F), Rows({3}));
    ClickCell(G, kCheckCol, 2, Qt::RightButton);
    EXPECT_EQ(Selected(F), Rows({3, 2}));
    // A check box click (any keys) toggles and leaves the anchor at 6.
    ClickCell(G, kCheckCol, 3, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F), Rows({2}));
    ClickCell(G, kDataCol, 8, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F), Rows({6, 7, 8}));
}

TEST_F(Selection, TheTitleSelectsAllowedRowsInStoredOrderOrNone) {
    RememberKeys();
    Refuse(QStringLiteral("Row4"));
    F->SetSortEnabled(true);
    F->ADODataSet1->SetSort(QStringLiteral("VC_BZ DESC"));
    std::vector<Variant> edited;
    F->OnEditNode = TEditNodeEvent(F, [&](const Variant& key) {
        edited.push_back(key);
        return false;
    });

    // Some selected: none.
    ClickCell(G, kCheckCol, 0);
    EXPECT_EQ(Selected(F), QStringList());
    EXPECT_EQ(F->ADODataSet1->Sort(), QStringLiteral("VC_BZ DESC"));
    // None selected: every allowed row, in the recordset's own order.
    ClickCell(G, kCheckCol, 0);
    EXPECT_EQ(Selected(F), Rows({1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(F->ADODataSet1->Sort(), QStringLiteral("VC_BZ DESC"));
    // The anchor is gone.
    ClickCell(G, kDataCol, 2, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F).size(), 7);

    // acEdit acts on the first selected key, not on the current row.
    F->ADODataSet1->SetRecNo(2);
    F->acEdit->Execute();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(MarkerOf(F, edited[0]), QStringLiteral("Row1"));

    // Every selected row paints checked: the keys read through the
    // recordset equal those the grid reads.
    for (int r = 1; r <= 8; ++r) {
        TDataSet::ActiveRecordScope at(*F->ADODataSet1, r);
        TColCellParamsEh p;
        F->SelectColumnGetCellParams(nullptr, false, &p);
        EXPECT_EQ(p.CheckboxState, Current(F->ADODataSet1) == u"Row4" ? cbUnchecked : cbChecked)
            << Current(F->ADODataSet1).toStdString();
    }
}

TEST_F(Selection, ARefusedRowCannotBeSelectedByAnyClick) {
    RememberKeys();
    Refuse(QStringLiteral("Row4"));
    ClickCell(G, kDataCol, 2);
    ClickCell(G, kDataCol, 4);
    EXPECT_EQ(Selected(F), Rows({2}));
    ClickCell(G, kDataCol, 4, Qt::LeftButton, Qt::ControlModifier);
    ClickCell(G, kCheckCol, 4);
    EXPECT_EQ(Selected(F), Rows({2}));
    // The refused clicks still made row 4 the anchor; a range from it
    // skips it.
    ClickCell(G, kDataCol, 6, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F), Rows({5, 6}));
    ClickCell(G, kDataCol, 3, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(Selected(F), Rows({3}));
}

TEST_F(Selection, RefreshDropsGoneAndRefusedKeysAndReselectsWhenEmpty) {
    RememberKeys();
    F->SetMultiSelectEx(true);
    ClickCell(G, kDataCol, 1); // deselects Row1
    ClickCell(G, kDataCol, 3);
    ClickCell(G, kDataCol, 5);
    ClickCell(G, kDataCol, 7);
    ASSERT_EQ(Selected(F), Rows({3, 5, 7}));

    // Moving with the keyboard changes nothing.
    QTest::keyClick(G, Qt::Key_Down);
    QTest::keyClick(G, Qt::Key_Space);
    EXPECT_EQ(F->ADODataSet1->RecNo(), 8);
    EXPECT_EQ(Selected(F), Rows({3, 5, 7}));

    F->Xml = WithoutRow(F->Xml, QStringLiteral("Row5"));
    Refuse(QStringLiteral("Row7"));
    F->RefreshList();
    EXPECT_EQ(Selected(F), Rows({3}));

    F->Xml = WithoutRow(F->Xml, QStringLiteral("Row3"));
    F->ADODataSet1->SetRecNo(2);
    F->RefreshList();
    EXPECT_EQ(Selected(F), Rows({2}));
}

// A data set that is not an ADO data set: the recordset's rows behind the
// plain data set cursor.
class TPlainDataSet : public TDataSet {
public:
    explicit TPlainDataSet(TComponent* owner)
        : TDataSet(owner), FTypes(std::make_unique<TADODataSet>(nullptr)) {}
    ~TPlainDataSet() override { Close(); }
    RecordsetPtr Rows;
    int Scrolls = 0;

protected:
    const RowStore* CursorStore() const override { return &Rows->Rows(); }
    TRowView CursorView() const override { return Rows->View(); }
    int CursorRecNo() const override { return std::max(0, Rows->AbsolutePosition()); }
    void CursorMoveTo(int recNo) override {
        ++Scrolls;
        Rows->SetAbsolutePosition(recNo);
    }
    int CursorRecNoOfRow(std::uint32_t row) const override { return Rows->PositionOfRow(row); }
    void InternalOpen() override {
        if (Rows->RecordCount() > 0)
            Rows->MoveFirst();
    }
    void InternalClose() override {}
    void InternalInitFieldDefs() override {
        FieldDefs().Clear();
        const RowStore& rows = Rows->Rows();
        for (int i = 0; i < rows.ColumnCount(); ++i)
            FieldDefs().Add(rows.Info(i).Name, FTypes->FieldTypeOf(rows.Info(i))).Column = i;
    }

private:
    // Gives the field types of the recordset's columns.
    std::unique_ptr<TADODataSet> FTypes;
};

TEST(SelectionPlainDataSet, RangesAndSelectAllWalkTheDataSetAndComeBack) {
    FrameHost host;
    auto* f = host.Add(alClient);
    host.Show();
    auto* plain = new TPlainDataSet(f);
    plain->Rows = AdoXml::Read(f->Xml);
    plain->Rows->SetSort(QStringLiteral("VC_BZ DESC"));
    f->OnRefresh = TRefreshEvent(f, [&](TDataSet*& ds) {
        if (!plain->Active())
            plain->Open();
        ds = plain;
    });
    f->RefreshList();
    f->SetMultiSelect(true);
    TDBGridEh* g = f->DBGridEh1;
    const auto markers = [&] {
        QStringList out;
        const TBookmark bm = plain->Bookmark();
        for (int i = 0; i < f->SelectList()->Count(); ++i) {
            plain->Locate(KeyFields, f->SelectList()->Get(i), loCaseInsensitive);
            out << Current(plain);
        }
        plain->GotoBookmark(bm);
        return out;
    };
    ASSERT_EQ(markers(), Rows({8}));

    ClickCell(g, kDataCol, 2);
    ClickCell(g, kDataCol, 4, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(markers(), Rows({7, 6, 5}));
    EXPECT_EQ(plain->RecNo(), 4);
    EXPECT_FALSE(plain->ControlsDisabled());

    ClickCell(g, kCheckCol, 0); // none
    ClickCell(g, kCheckCol, 0); // all, in the data set's order
    EXPECT_EQ(markers(), Rows({8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(plain->RecNo(), 4);
    EXPECT_FALSE(plain->ControlsDisabled());

    // A failure while walking: it passes on after the data set is back on
    // its row with its controls enabled; the keys added so far stay.
    int asked = 0;
    f->OnCanSelect = TCanSelectEvent(f, [&](const Variant&, bool&) {
        if (++asked == 3)
            throw EDatabaseError(QStringLiteral("refused"));
    });
    f->SelectList()->Clear();
    EXPECT_EQ(ErrorOf([&] { f->SelectTitleClick(g->Columns()->Items(0)); }),
              QStringLiteral("refused"));
    f->OnCanSelect = nullptr;
    EXPECT_EQ(plain->RecNo(), 4);
    EXPECT_FALSE(plain->ControlsDisabled());
    EXPECT_EQ(f->SelectList()->Count(), 2);
}

TEST_F(Selection, OneChangeOfTheListRepaintsTheGridOnce) {
    struct PaintCounter : QObject {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                ++Paints;
            return false;
        }
    } counter;
    QWidget* viewport = G->viewport();
    QCoreApplication::processEvents();
    viewport->installEventFilter(&counter);
    // A title click does not move the current row: any paint of the data
    // cells comes from the list's change.
    F->SelectList()->Clear();
    ClickCell(G, kCheckCol, 0); // select all
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }, 5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.Paints, 1);
    EXPECT_EQ(F->SelectList()->Count(), 8);
    viewport->removeEventFilter(&counter);
}

// ---------------------------------------------------------- verification

TEST(Verification, TheCommandsFollowTheModes) {
    struct Case {
        TVerifyModes modes;
        bool undo, unverify;
    };
    const Case cases[] = {
        {{vmUndo}, true, false}, {{vmUnVerify}, false, true}, {{vmUndo, vmUnVerify}, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes.Bits());
        FrameHost host;
        auto* f = host.Add(alClient);
        f->SetVerifyModes(c.modes);
        EXPECT_FALSE(f->acVerify->Visible());
        f->SetVerifyEnabled(true);
        ASSERT_TRUE(f->VerifyEnabled());
        EXPECT_TRUE(f->acVerify->Visible());
        EXPECT_EQ(f->acUndo->Visible(), c.undo);
        EXPECT_EQ(f->acUnVerify->Visible(), c.unverify);
        EXPECT_EQ(f->NacUndo->Visible(), c.undo);
        EXPECT_EQ(f->NacUnVerify->Visible(), c.unverify);
        EXPECT_TRUE(f->NacVerify->Visible());
        // The frame never enables them.
        EXPECT_FALSE(f->acVerify->Enabled());
        // Changing the modes while on changes only the two commands.
        f->SetVerifyModes({vmUndo, vmUnVerify});
        EXPECT_TRUE(f->acUndo->Visible() && f->acUnVerify->Visible());
        EXPECT_NE(f->ColumnByField(QStringLiteral("VC_FHR"), false), nullptr);
        f->SetVerifyEnabled(false);
        EXPECT_FALSE(f->acVerify->Visible() || f->acUndo->Visible() || f->acUnVerify->Visible());
        EXPECT_EQ(f->ColumnByField(QStringLiteral("L_XGBZ"), false), nullptr);
    }
}

TEST(Verification, EmptyModesRefuseItAndEmptyingThemSwitchesItOff) {
    FrameHost host;
    auto* f = host.Add(alClient);
    const int columns = f->DBGridEh1->Columns()->Count();
    f->SetVerifyModes({});
    f->SetVerifyEnabled(true);
    EXPECT_FALSE(f->VerifyEnabled());
    EXPECT_EQ(f->DBGridEh1->Columns()->Count(), columns);
    EXPECT_FALSE(f->acVerify->Visible());

    f->SetVerifyModes({vmUnVerify});
    EXPECT_FALSE(f->VerifyEnabled()); // filling the modes does not switch it on
    f->SetVerifyEnabled(true);
    EXPECT_EQ(f->DBGridEh1->Columns()->Count(), columns + 3);
    f->SetVerifyModes({});
    EXPECT_FALSE(f->VerifyEnabled());
    EXPECT_EQ(f->DBGridEh1->Columns()->Count(), columns);
    for (const char* name : {"L_XGBZ", "VC_MAKER", "VC_FHR"})
        EXPECT_EQ(f->ColumnByField(QLatin1String(name), false), nullptr) << name;
    EXPECT_FALSE(f->acVerify->Visible() || f->acUndo->Visible() || f->acUnVerify->Visible());
    f->SetVerifyModes({vmUndo});
    EXPECT_FALSE(f->VerifyEnabled());
}

// Rows with a status and the users who changed and verified them.
const char* const StatusXml = R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
	xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
	xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>
	<s:AttributeType name='ID' rs:number='1'><s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>
	<s:AttributeType name='L_XGBZ' rs:number='2' rs:nullable='true'><s:datatype dt:type='int' dt:maxLength='4'/></s:AttributeType>
	<s:AttributeType name='VC_MAKER' rs:number='3' rs:nullable='true'><s:datatype dt:type='string' dt:maxLength='20'/></s:AttributeType>
	<s:AttributeType name='VC_FHR' rs:number='4' rs:nullable='true'><s:datatype dt:type='string' dt:maxLength='20'/></s:AttributeType>
	<s:AttributeType name='VC_BZ' rs:number='5' rs:nullable='true'><s:datatype dt:type='string' dt:maxLength='200'/></s:AttributeType>
</s:ElementType></s:Schema>
<rs:data>
	<z:row ID='1' L_XGBZ='2' VC_MAKER='u02' VC_FHR='u01' VC_BZ='Row1'/>
	<z:row ID='2' L_XGBZ='1' VC_MAKER='u01' VC_BZ='Row2'/>
</rs:data></xml>)";

// The host's answer to the common library's dictionary method: "用户列表"
// with two users.
int DictionaryService(const QString& method, const QString& param, QString& result,
                      QString& error) {
    if (method != QLatin1String("lwCommon_GetDictionary") || !param.contains(u"用户列表")) {
        error = QStringLiteral("unknown");
        return -1;
    }
    result = QString::fromUtf8(
        R"(<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'
	xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'
	xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>
<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>
	<s:AttributeType name='code' rs:number='1'><s:datatype dt:type='string' dt:maxLength='20'/></s:AttributeType>
	<s:AttributeType name='text' rs:number='2'><s:datatype dt:type='string' dt:maxLength='20'/></s:AttributeType>
</s:ElementType></s:Schema>
<rs:data><z:row code='u01' text='张三'/><z:row code='u02' text='李四'/></rs:data></xml>)");
    return 0;
}

TEST(Verification, TheColumnsShowStatusTextsAndUserNames) {
    // The common run-time library lies beside the test program.
    RegisterLibraryDir(QCoreApplication::applicationDirPath());
    RegisterBusinessService(&DictionaryService);
    struct Cleanup {
        ~Cleanup() { ClearHostServices(); }
    } cleanup;
    ASSERT_NE(
        GetLibProcAddress(QStringLiteral("lwCommon.dll"), QStringLiteral("FillDictionaryToItems")),
        nullptr)
        << "the common run-time library is not built beside the test program";

    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi ? "with multi-select" : "verification alone");
        FrameHost host;
        auto* f = host.Add(alClient, QStringLiteral("ID"));
        f->Xml = QString::fromUtf8(StatusXml);
        host.Show();
        f->RefreshList();
        f->SetMultiSelect(multi);
        f->SetVerifyEnabled(true);
        TColumnEh* status = f->ColumnByField(QStringLiteral("L_XGBZ"), false);
        TColumnEh* maker = f->ColumnByField(QStringLiteral("VC_MAKER"), false);
        TColumnEh* verifier = f->ColumnByField(QStringLiteral("VC_FHR"), false);
        ASSERT_TRUE(status && maker && verifier);
        EXPECT_EQ(status->Index(), multi ? 1 : 0);
        EXPECT_EQ(status->Title()->Caption(), QStringLiteral("状态"));
        EXPECT_EQ(status->Width(), ScaleBy96(30));
        EXPECT_EQ(status->Alignment(), taLeftJustify);
        EXPECT_EQ(maker->Title()->Caption(), QStringLiteral("修改人"));
        EXPECT_EQ(verifier->Title()->Caption(), QStringLiteral("复核人"));
        EXPECT_EQ(verifier->Width(), ScaleBy96(60));
        const int last = f->DBGridEh1->Columns()->Count() - 1;
        EXPECT_EQ(maker->Index(), last - 1);
        EXPECT_EQ(verifier->Index(), last);

        TDataSet* ds = f->ADODataSet1;
        ds->SetRecNo(1);
        EXPECT_EQ(status->DisplayText(), QStringLiteral("修改"));
        EXPECT_EQ(maker->DisplayText(), QStringLiteral("李四"));
        EXPECT_EQ(verifier->DisplayText(), QStringLiteral("张三"));
        ds->SetRecNo(2);
        EXPECT_EQ(status->DisplayText(), QStringLiteral("新增"));
        EXPECT_EQ(maker->DisplayText(), QStringLiteral("张三"));
        EXPECT_EQ(verifier->DisplayText(), QString());
    }
}

// ------------------------------------------------------------ the painter

// The grid as drawn now.
QImage Shot(TDBGridEh* g) {
    g->Refresh();
    QCoreApplication::processEvents();
    return g->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The part `r` of `img`.
QImage Part(const QImage& img, const TRect& r) {
    return img.copy(r.ToQRect());
}

// A check box as the painter must draw it into `box` over `parent`.
QImage ReferenceBox(const QSize& size, const TRect& box, TColor parent, bool enabled,
                    TCheckBoxState state) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintButtonControlEh(&p, box, parent, bcsCheckboxEh, 0, false, true, enabled, state);
    p.end();
    return img;
}

TColor ColorAt(const QImage& img, int x, int y) {
    const QRgb c = img.pixel(x, y);
    return static_cast<TColor>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

TEST_F(Selection, CheckBoxesAreDrawnGreyedForRefusedRowsAndFillNarrowCells) {
    RememberKeys();
    Refuse(QStringLiteral("Row4"));
    ClickCell(G, kDataCol, 2);
    for (int width : {30, 12}) {
        SCOPED_TRACE(width);
        G->Columns()->Items(0)->SetWidth(width);
        const QImage shot = Shot(G);
        struct Row {
            int row;
            bool enabled;
            TCheckBoxState state;
        };
        for (const Row r :
             {Row{2, true, cbChecked}, Row{3, true, cbUnchecked}, Row{4, false, cbUnchecked}}) {
            SCOPED_TRACE(r.row);
            const TRect cell = G->CellRect(kCheckCol, r.row);
            TRect box = cell;
            if (cell.Width() >= 13) {
                box.Left = cell.Left + cell.Width() / 2 - 6;
                box.Right = box.Left + 13;
            } else {
                EXPECT_EQ(box.Width(), width - 1); // the cell less its line
            }
            box.Top = cell.Top + cell.Height() / 2 - 6;
            box.Bottom = box.Top + 13;
            const TColor parent = ColorAt(shot, cell.Left, cell.Top);
            const QImage want = ReferenceBox(shot.size(), box, parent, r.enabled, r.state);
            EXPECT_EQ(Part(shot, box), Part(want, box));
        }
        // The greyed box differs from an enabled unchecked one.
        const TRect c4 = G->CellRect(kCheckCol, 4);
        EXPECT_NE(Part(ReferenceBox(shot.size(), c4, clWhite, false, cbUnchecked), c4),
                  Part(ReferenceBox(shot.size(), c4, clWhite, true, cbUnchecked), c4));
    }
}

// The rows of `r` in `img` that hold a pixel other than the cell's
// background: first and last, or (-1, -1).
std::pair<int, int> InkRows(const QImage& img, const TRect& r) {
    const QRgb bg = img.pixel(r.Left, r.Top);
    int first = -1, last = -1;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (img.pixel(x, y) != bg) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST_F(Selection, OneLineTextIsCentredAndWrappedTextBreaksFromTheTop) {
    F->SetMultiSelect(false);
    G->SetRowHeight(64);
    TColumnEh* note = F->ColumnByField(QStringLiteral("vc_bz"), false);
    note->SetWidth(60);
    F->Xml.replace(QStringLiteral("VC_BZ='Row1'"),
                   QStringLiteral("VC_BZ='Row1 with words enough to wrap'"));
    F->Xml.replace(QStringLiteral("VC_BZ='Row2'"), QStringLiteral("VC_BZ='R&amp;D'"));
    F->RefreshList();
    const int col = note->Index() + 1;
    const int lineHeight = QFontMetrics(G->font()).height();

    // One line: centred in the row's height.
    QImage shot = Shot(G);
    TRect cell = G->CellRect(col, 1);
    auto [top, bottom] = InkRows(shot, cell);
    ASSERT_GE(top, 0);
    EXPECT_LE(bottom - top, lineHeight);
    EXPECT_NEAR((top + bottom) / 2.0, (cell.Top + cell.Bottom) / 2.0, 3.0);

    // Word wrap: several lines from the top margin.
    note->SetWordWrap(true);
    shot = Shot(G);
    std::tie(top, bottom) = InkRows(shot, cell);
    ASSERT_GE(top, 0);
    EXPECT_LT(top - cell.Top, 2 + lineHeight / 2);
    EXPECT_GT(bottom - top, lineHeight);

    // "&" is drawn as itself: the cell looks like the text drawn with
    // DT_NOPREFIX, not like "&" taken as a mnemonic prefix.
    note->SetWordWrap(false);
    shot = Shot(G);
    const TRect c2 = G->CellRect(col, 2);
    const TColor bg = ColorAt(shot, c2.Left, c2.Top);
    const auto drawn = [&](unsigned extra) {
        QImage img(shot.size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TCanvas canvas(&p);
        canvas.Brush.Color = bg;
        canvas.Font = TFont(note->Font(), clBlack);
        canvas.FillRect(c2);
        TRect t = c2;
        InflateRect(t, -2, -2);
        DrawTextA(canvas.Handle(), QStringLiteral("R&D"), t,
                  DT_LEFT | DT_SINGLELINE | DT_VCENTER | extra);
        p.end();
        return Part(img, c2);
    };
    EXPECT_EQ(Part(shot, c2), drawn(DT_NOPREFIX));
    EXPECT_NE(Part(shot, c2), drawn(0));
}

} // namespace

namespace {

TEST(SelectionDpi, TheCheckBoxScalesWithTheScreen) {
    DpiScope dpi(192);
    FrameHost host;
    auto* f = host.Add(alClient);
    host.Show();
    f->RefreshList();
    f->SetMultiSelect(true);
    TDBGridEh* g = f->DBGridEh1;
    const QImage shot = Shot(g);
    const TRect cell = g->CellRect(kCheckCol, 1);
    ASSERT_GE(cell.Height(), 26);
    const TRect box(cell.Left + cell.Width() / 2 - 13, cell.Top + cell.Height() / 2 - 13,
                    cell.Left + cell.Width() / 2 + 13, cell.Top + cell.Height() / 2 + 13);
    // The background inside the current cell's focus rectangle.
    const QImage want =
        ReferenceBox(shot.size(), box, ColorAt(shot, cell.Left + 1, cell.Top + 1), true, cbChecked);
    EXPECT_EQ(Part(shot, box), Part(want, box));
}

} // namespace
