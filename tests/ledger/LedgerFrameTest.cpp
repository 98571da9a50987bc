// The ledger frame with a host's business service and the real common
// run-time library: its construction, its query with the parameter builder,
// how its rows show, a failed query, its read-only commands, frozen columns
// and the F5 refresh.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "LedgerTestService.h"
#include "ModalDialogWatcher.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"
#include "data/DisplayFormat.h"
#include "grid/DBGridEh.h"
#include "ledger/lwFxjjthbtzFrm.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace {

// Each test gets its own service, form and counters, since gtest builds a new fixture object per
// test. The host services and the number format are process-wide, so SetUp installs them and
// TearDown takes them back. Tests script FService before or between refreshes, then read its
// counters.
class LedgerFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        THostServices services;
        services.BusinessService = FService.AsService();
        services.LibraryDir = QStringLiteral(LW_RUNTIME_DIR);
        RegisterHostServices(services);
        // Fixed separators keep texts such as "1,234,567.1235" independent of the machine's
        // regional settings.
        TNumberFormat separators;
        separators.DecimalSeparator = QStringLiteral(".");
        separators.ThousandSeparator = QStringLiteral(",");
        SetNumberFormat(separators);
        FForm = Create<TForm>(nullptr);
        FForm->resize(700, 300);
    }
    void TearDown() override {
        // The form goes first: it owns the frames, so they are destroyed while the host services
        // are still registered.
        FForm->Free();
        ResetNumberFormat();
        ClearHostServices();
    }

    // A frame whose parameter builder answers FHasParams.
    TlwFxjjthbtzFrm* NewFrame() {
        TBaseListFrame* frame =
            CreateFxjjthbtzFrm(FForm, 1, TBuildParamEvent(FForm, [this](QString& param) {
                                   // Counted before the answer is chosen, so a refusal counts too:
                                   // the test without parameters expects one builder call and no
                                   // query.
                                   ++FBuilderCalls;
                                   // Read at each call, so a test may change FHasParams after the
                                   // frame is made. On refusal `param` is left as it came.
                                   if (FHasParams)
                                       param = QStringLiteral("<param><ztbh>3</ztbh></param>");
                                   return FHasParams;
                               }));
        // Gives null if the factory makes another frame type. The factory test asserts on this;
        // the others use the pointer directly.
        return dynamic_cast<TlwFxjjthbtzFrm*>(frame);
    }

    // For tests that need a window on screen: message box, scrolling, keys. A failed assertion
    // here ends only this helper, not the calling test.
    void Show() {
        FForm->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm));
    }

    // Reads the data set's current row, so callers move with SetRecNo first. The field must be one
    // of the grid's columns, as the result is used unchecked.
    static QString Cell(TlwFxjjthbtzFrm* frame, const char* field) {
        return frame->ColumnByField(QString::fromLatin1(field), false)->DisplayText();
    }

    TLedgerTestService FService;
    TForm* FForm = nullptr;
    bool FHasParams = true;
    int FBuilderCalls = 0;
};

TEST_F(LedgerFrameTest, FactoryMakesUnnamedFramesWithTheLedgersColumns) {
    // Two frames on one form: component names must be unique within an owner, so the factory has
    // to leave both unnamed.
    TlwFxjjthbtzFrm* first = NewFrame();
    TlwFxjjthbtzFrm* second = NewFrame();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (TlwFxjjthbtzFrm* frame : {first, second}) {
        EXPECT_EQ(frame->Name(), QString());
        EXPECT_EQ(frame->Owner(), FForm);
        EXPECT_EQ(frame->parentWidget(), FForm);
        EXPECT_EQ(frame->Align(), alClient);
    }
    // Only the two frames belong to the form; their parts, such as the data set, are owned by the
    // frame itself.
    EXPECT_EQ(FForm->ComponentCount(), 2);

    TlwFxjjthbtzFrm* f = first;
    EXPECT_EQ(f->LookField(), QStringLiteral("L_ZTBH,D_RQ,L_TZLB"));
    // With BCD off the amounts become floating-point fields, which the display format test checks
    // through TFloatField.
    EXPECT_FALSE(f->ADODataSet1->EnableBCD());
    EXPECT_EQ(f->ADODataSet1->Owner(), f);
    // The three frozen columns are the same three fields that make up the row key in LookField.
    EXPECT_EQ(f->DBGridEh1->FrozenCols(), 3);

    // In grid order. Widths are unscaled and go through ScaleBy96 before they are compared.
    struct TExpected {
        const char* Field;
        const char* Title;
        int Width;
        TAlignment Align;
    };
    const TExpected columns[] = {
        {"l_ztbh", "账套", 120, taLeftJustify},
        {"d_rq", "日期", 80, taLeftJustify},
        {"l_tzlb", "类型", 80, taCenter},
        {"en_jtqdwjz", "计提前单位净值", 100, taRightJustify},
        {"en_jtjz", "计提基准", 100, taRightJustify},
        {"en_zcfe", "信托份额", 100, taRightJustify},
        {"en_jtbl", "计提比例(%)", 80, taRightJustify},
        {"en_je", "金额", 80, taRightJustify},
    };
    TDBGridColumnsEh* grid = f->DBGridEh1->Columns();
    ASSERT_EQ(grid->Count(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(columns[i].Field);
        EXPECT_EQ(grid->Items(i)->FieldName(), QString::fromLatin1(columns[i].Field));
        EXPECT_EQ(grid->Items(i)->Title()->Caption(), QString::fromUtf8(columns[i].Title));
        EXPECT_EQ(grid->Items(i)->Width(), ScaleBy96(columns[i].Width));
        EXPECT_EQ(grid->Items(i)->Alignment(), columns[i].Align);
    }
    // The account sets show as number_name, from the dictionary.
    EXPECT_EQ(grid->Items(0)->KeyList()->CommaText(), QStringLiteral("1,3,5"));
    // Key and pick lists pair up by position: key 3 is at index 1 of "1,3,5", so index 1 must hold
    // the text for account set 3.
    EXPECT_EQ(grid->Items(0)->PickList()->Strings(1), QStringLiteral("3_A"));
    EXPECT_EQ(grid->Items(2)->KeyList()->CommaText(), QStringLiteral("1,2"));
    EXPECT_EQ(grid->Items(2)->PickList()->CommaText(), QStringLiteral("计提,回补"));

    EXPECT_FALSE(f->NacAdd->Visible());
    EXPECT_FALSE(f->NacEdit->Visible());
    EXPECT_FALSE(f->NacDel->Visible());
    EXPECT_TRUE(f->NacRefresh->Visible());
}

TEST_F(LedgerFrameTest, NoParametersMeansNoQueryAndAnEmptyGrid) {
    FHasParams = false;
    // A row stands ready, so an empty grid can only mean that the service was not asked.
    FService.Rows = {TLedgerTestRow{}};
    TlwFxjjthbtzFrm* frame = NewFrame();
    frame->RefreshList();
    EXPECT_EQ(FBuilderCalls, 1);
    EXPECT_EQ(FService.QueryCount, 0);
    // The data source stays detached until a refresh has brought rows; after a successful one it
    // points to ADODataSet1.
    EXPECT_EQ(frame->dsData->DataSet(), nullptr);
    EXPECT_FALSE(frame->ADODataSet1->Active());
}

TEST_F(LedgerFrameTest, RowsShowWithDictionaryKindAndDisplayFormats) {
    TLedgerTestRow accrual;
    accrual.Book = 1;
    TLedgerTestRow writeBack;
    writeBack.Book = 3;
    writeBack.Date = QStringLiteral("2024-03-31");
    writeBack.Kind = 2;
    // The values carry more decimals than are shown, to pin the rounding: ten places here
    // (1.2345678901), four for the base (.123456 gives .1235), eight for the units (.123456789
    // gives .12345679). The zero amount must show as 0.00, not as an empty cell.
    writeBack.UnitValue = 1.23456789012;
    writeBack.Base = 1234567.123456;
    writeBack.Units = 1000.123456789;
    writeBack.Ratio = 1.5;
    writeBack.Amount = 0;
    FService.Rows = {accrual, writeBack};
    TlwFxjjthbtzFrm* frame = NewFrame();
    frame->RefreshList();
    ASSERT_EQ(FService.QueryCount, 1);
    EXPECT_EQ(FService.Params.value(0), QStringLiteral("<param><ztbh>3</ztbh></param>"));
    ASSERT_EQ(frame->dsData->DataSet(), frame->ADODataSet1);
    ASSERT_EQ(frame->ADODataSet1->RecordCount(), 2);

    EXPECT_EQ(Cell(frame, "l_ztbh"), QStringLiteral("1_信托一号"));
    EXPECT_EQ(Cell(frame, "l_tzlb"), QStringLiteral("计提"));
    // Record numbers start at 1, so this is the write-back row.
    frame->ADODataSet1->SetRecNo(2);
    EXPECT_EQ(Cell(frame, "l_ztbh"), QStringLiteral("3_A"));
    EXPECT_EQ(Cell(frame, "d_rq"), QStringLiteral("2024-03-31"));
    EXPECT_EQ(Cell(frame, "l_tzlb"), QStringLiteral("回补"));
    EXPECT_EQ(Cell(frame, "en_jtqdwjz"), QStringLiteral("1.2345678901"));
    EXPECT_EQ(Cell(frame, "en_jtjz"), QStringLiteral("1,234,567.1235"));
    EXPECT_EQ(Cell(frame, "en_zcfe"), QStringLiteral("1,000.12345679"));
    EXPECT_EQ(Cell(frame, "en_jtbl"), QStringLiteral("1.50"));
    EXPECT_EQ(Cell(frame, "en_je"), QStringLiteral("0.00"));
    // The amounts are floating-point fields.
    EXPECT_NE(dynamic_cast<TFloatField*>(frame->ADODataSet1->FieldByName("EN_JTJZ")), nullptr);

    // The row key: account set, date, kind.
    const Variant key = frame->CurrentKey();
    ASSERT_TRUE(VarIsArray(key));
    EXPECT_EQ(key[0].AsInteger(), 3);
    EXPECT_EQ(key[2].AsInteger(), 2);
}

TEST_F(LedgerFrameTest, ErrorAnswerShowsOneBoxAndKeepsRowsAndCurrentRow) {
    FService.Rows = {TLedgerTestRow{}, TLedgerTestRow{}, TLedgerTestRow{}};
    FService.Rows[1].Book = 3;
    FService.Rows[2].Book = 5;
    TlwFxjjthbtzFrm* frame = NewFrame();
    Show();
    frame->RefreshList();
    // The middle row, so that a jump to the first or last row would be noticed.
    frame->ADODataSet1->SetRecNo(2);
    const Variant before = frame->CurrentKey();

    FService.Fail = true;
    FService.FailText = QStringLiteral("账套 3 无权访问");
    {
        // The modal box holds RefreshList until it is closed, so the watcher has to be in place
        // before the call.
        ModalDialogWatcher watcher;
        frame->RefreshList();
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("获取风险金计提回补台账"));
        EXPECT_EQ(watcher.Dialogs()[0].text, QStringLiteral("账套 3 无权访问"));
        EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
    }
    // The failed call counts as well: one good query and one failed, with no retry.
    EXPECT_EQ(FService.QueryCount, 2);
    EXPECT_EQ(frame->ADODataSet1->RecordCount(), 3);
    EXPECT_EQ(frame->ADODataSet1->RecNo(), 2);
    EXPECT_EQ(frame->CurrentKey(), before);
}

TEST_F(LedgerFrameTest, MalformedAnswerPassesToTheCaller) {
    TlwFxjjthbtzFrm* frame = NewFrame();
    FService.Rows = {TLedgerTestRow{}};
    frame->RefreshList();
    // A service that answers something that is no rowset: the refresh
    // raises, the old rows stay.
    RegisterBusinessService([](const QString&, const QString&, QString& result, QString&) {
        result = QStringLiteral("<xml><broken");
        return 0;
    });
    // Unlike an error reported by the service, which ends in a message box, an unreadable answer
    // reaches the caller as an exception.
    EXPECT_THROW(frame->RefreshList(), Exception);
    EXPECT_EQ(frame->ADODataSet1->RecordCount(), 1);
}

TEST_F(LedgerFrameTest, BadLargeAnswersRaiseOneErrorAndKeepTheRows) {
    TlwFxjjthbtzFrm* frame = NewFrame();
    FService.Rows = {TLedgerTestRow{}, TLedgerTestRow{}};
    FService.Rows[1].Kind = 2;
    frame->RefreshList();
    ASSERT_EQ(frame->ADODataSet1->RecordCount(), 2);
    QList<TLedgerTestRow> many;
    for (int i = 0; i < 30000; ++i) {
        TLedgerTestRow row;
        row.Kind = 1 + i % 2;
        // Two rows per day, one of each kind: i = 0 and 1 give 2000-01-01 with kinds 1 and 2, i =
        // 2 and 3 the next day. Date and kind together therefore never repeat.
        row.Date = QDate(2000, 1, 1).addDays(i / 2).toString(Qt::ISODate);
        many << row;
    }
    const QByteArray big = LedgerRowsXml(many).toUtf8();
    // The start of a row past the half-way point, so thousands of sound rows come before the
    // damage and a partial load would show in the record count.
    const qsizetype middle = big.indexOf("<z:row", big.size() / 2);
    QByteArray deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    // The first two answers end inside the row at `middle`: "<z:row" takes 6 characters, so both
    // cuts fall after the element's name. The second then adds 2,097,152 digits with no closing
    // quote. The last two insert their oversized part before that row and keep the sound rest
    // behind it.
    const struct {
        const char* What;
        QByteArray Answer;
    } cases[] = {
        {"cut off mid-row", big.left(middle + 20)},
        {"an attribute that never closes", big.left(middle + 15) + QByteArray(2 << 20, '1')},
        {"a 50 MB attribute", big.left(middle) + "<z:row l_ztbh='" + QByteArray(50 << 20, '1') +
                                  "'/>" + big.mid(middle)},
        {"200,000-deep nesting", big.left(middle) + deep + big.mid(middle)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QByteArray answer = c.Answer;
        // Replaces the service registered before. The lambda holds `answer` by reference, so the
        // refresh must run within the same pass of the loop.
        RegisterBusinessService([&](const QString&, const QString&, Variant& result, QString&) {
            result = Variant::FromUtf8(answer);
            return 0;
        });
        EXPECT_THROW(frame->RefreshList(), EAdoXmlError);
        // Checked after each case because all cases share one frame: rows lost or added by one
        // would carry over into the next.
        EXPECT_EQ(frame->ADODataSet1->RecordCount(), 2);
        EXPECT_TRUE(frame->ADODataSet1->Active());
    }
}

TEST_F(LedgerFrameTest, NodeCommandsAnswerFalseAndRefreshNothing) {
    FService.Rows = {TLedgerTestRow{}};
    TlwFxjjthbtzFrm* frame = NewFrame();
    frame->RefreshList();
    Variant id = Null();
    EXPECT_FALSE(frame->DoAddNode(id));
    EXPECT_TRUE(id.IsNull());
    EXPECT_FALSE(frame->DoEditNode(frame->CurrentKey()));
    EXPECT_FALSE(frame->DoDelNode(frame->CurrentKey()));
    // Through the commands, enabled as a host may enable them.
    for (TAction* action : {frame->acAdd, frame->acEdit, frame->acDel}) {
        // Enabling inside OnUpdate sets the state again at each update, where a single SetEnabled
        // beforehand could be overwritten.
        action->OnUpdate =
            TNotifyEvent(action, [](TObject* a) { static_cast<TAction*>(a)->SetEnabled(true); });
        // True says only that the action ran; the unchanged query and record counts below show
        // that it did nothing to the ledger.
        EXPECT_TRUE(action->Execute()) << action->Name().toStdString();
    }
    EXPECT_EQ(FService.QueryCount, 1);
    EXPECT_EQ(frame->ADODataSet1->RecordCount(), 1);
}

TEST_F(LedgerFrameTest, FirstThreeColumnsStayWhileTheGridScrollsSideways) {
    FService.Rows = {TLedgerTestRow{}, TLedgerTestRow{}};
    FService.Rows[1].Kind = 2;
    // The columns add up to 740 before scaling, so a 420 wide form leaves something to scroll.
    FForm->resize(420, 200);
    TlwFxjjthbtzFrm* frame = NewFrame();
    Show();
    frame->RefreshList();
    TDBGridEh* grid = frame->DBGridEh1;
    QScrollBar* bar = grid->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Column 0 is the indicator and row 0 the titles, so (1, 1) is the first field of the first
    // record and column 8 is the amount.
    const TRect book = grid->CellRect(1, 1);
    const TRect date = grid->CellRect(2, 1);
    const TRect kind = grid->CellRect(3, 1);
    const TRect amount = grid->CellRect(8, 1);
    bar->setValue(bar->maximum());
    EXPECT_EQ(grid->CellRect(1, 1), book);
    EXPECT_EQ(grid->CellRect(2, 1), date);
    EXPECT_EQ(grid->CellRect(3, 1), kind);
    // Proves that the grid did scroll; otherwise the three equal rectangles above would say
    // nothing.
    EXPECT_LT(grid->CellRect(8, 1).Left, amount.Left);
}

TEST_F(LedgerFrameTest, F5RefreshesKeepingTheCurrentRow) {
    TLedgerTestRow a, b, c;
    a.Book = 1;
    b.Book = 3;
    c.Book = 5;
    FService.Rows = {a, b, c};
    TlwFxjjthbtzFrm* frame = NewFrame();
    Show();
    frame->RefreshList();
    frame->SetZOrder(true);
    frame->ADODataSet1->SetRecNo(2);
    const Variant before = frame->CurrentKey();
    // The row moves to the end of the new answer.
    FService.Rows = {a, c, b};
    QTest::keyClick(frame->DBGridEh1, Qt::Key_F5);
    // Checked without waiting, so the refresh has to finish within the key press itself.
    EXPECT_EQ(FService.QueryCount, 2);
    EXPECT_EQ(frame->ADODataSet1->RecNo(), 3);
    EXPECT_EQ(frame->CurrentKey(), before);
}

} // namespace
