// The list frame's footer and "复制表格" under multiple selection: with rows
// selected the totals and the copy take those rows only (in the grid's
// order), without a selection all rows; above 100,000 rows the copy asks
// first, naming the number of rows (digits grouped), and copies nothing when
// refused.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <algorithm>

#include "ListFrameFixture.h"
#include "ModalDialogWatcher.h"
#include "RowStores.h"
#include "data/DisplayFormat.h"
#include "grid/DBGridEhFooter.h"
#include "vcl/Menus.h"
#include "vcl/ProgressSettings.h"

namespace {

void ClickCell(TDBGridEh* grid, int col, int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    const TRect r = grid->CellRect(col, row);
    ASSERT_FALSE(r.IsEmpty()) << "cell " << col << "," << row;
    QPoint local;
    QWidget* w = HitWidget(grid, Centre(r), &local);
    QTest::mouseClick(w, Qt::LeftButton, keys, local);
}

// Two footer rows: the row count under 账套, and the accruals and the net
// under 金额.
void DeclareFooter(TBaseListFrame* frame) {
    frame->DBGridEh1->SetFooterRowCount(2);
    frame->ColumnByField(QStringLiteral("l_ztbh"), false)->Footer()->SetValueType(fvtCount);
    TColumnEh* amount = frame->ColumnByField(QStringLiteral("en_je"), false);
    amount->Footers()->Items(0)->SetValueType(fvtSum);
    amount->Footers()->Items(0)->SetSumSigns(QStringLiteral("l_tzlb"), {{1, 1}});
    amount->Footers()->Items(1)->SetValueType(fvtSum);
    amount->Footers()->Items(1)->SetSumSigns(QStringLiteral("l_tzlb"), {{1, 1}, {2, -1}});
    amount->Footers()->Items(1)->SetDisplayFormat(QStringLiteral("0.00"));
}

QString FooterText(TBaseListFrame* frame, const char* field, int row) {
    const TColumnFooterEh* footer =
        frame->ColumnByField(QString::fromLatin1(field), false)->Footers()->Find(row);
    return footer ? footer->Text() : QString();
}

class FooterCopy : public ::testing::Test {
protected:
    void SetUp() override {
        F = Host.Add(alClient);
        DeclareFooter(F);
        Host.Show();
        F->RefreshList();
        G = F->DBGridEh1;
    }
    void Copy() {
        QApplication::clipboard()->setText(QStringLiteral("before"));
        F->NacCopyTable->MenuAction()->trigger();
    }
    static QStringList ClipboardLines() {
        return QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    FrameHost Host;
    TTestListFrame* F = nullptr;
    TDBGridEh* G = nullptr;
};

TEST_F(FooterCopy, SelectedRowsAloneAreTotalledAndCopied) {
    const int rows = F->ADODataSet1->RecordCount();
    ASSERT_GE(rows, 4);
    EXPECT_EQ(FooterText(F, "l_ztbh", 0), QString::number(rows));

    // Multi-select selects the current row (Row1: an accrual of 100.5).
    F->SetMultiSelect(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FooterText(F, "l_ztbh", 0) == "1"; }, 2000));
    EXPECT_EQ(FooterText(F, "en_je", 0), QStringLiteral("100.5"));
    // Ctrl+click adds Row2 (a write-back of 20), then Row4 (an accrual of 1234.5).
    const int data = (G->Options() & dgIndicator) ? 1 : 0;
    const int amountCol = F->ColumnByField(QStringLiteral("en_je"), false)->Index() + data;
    ClickCell(G, amountCol, 2, Qt::ControlModifier);
    ClickCell(G, amountCol, 4, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FooterText(F, "l_ztbh", 0) == "3"; }, 2000));
    EXPECT_EQ(FooterText(F, "en_je", 0), QStringLiteral("1335"));
    EXPECT_EQ(FooterText(F, "en_je", 1), QStringLiteral("1315.00"));

    // The copy: titles (not the selection column), the three rows in the
    // grid's order, the footer rows.
    Copy();
    const QStringList lines = ClipboardLines();
    ASSERT_EQ(lines.size(), 1 + 3 + 2) << QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("账套\t日期\t类型\t金额\t备注"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\tRow1")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\tRow2")));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("\tRow4")));
    EXPECT_EQ(lines[2].split('\t')[2], QStringLiteral("回补"));
    EXPECT_EQ(lines[4], QStringLiteral("3\t\t\t1335\t"));
    EXPECT_EQ(lines[5], QStringLiteral("\t\t\t1315.00\t"));
    const QString html = QApplication::clipboard()->mimeData()->html();
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 6);
    EXPECT_TRUE(html.contains(QStringLiteral("x:num=\"1234.5\">1234.5</td>")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("style=\"mso-number-format:'0.00'\" x:num=\"1315\">1315.00<")));

    // Nothing selected (a click on the selection title clears it): all rows.
    ClickCell(G, 0 + data, 0);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return FooterText(F, "l_ztbh", 0) == QString::number(rows); }, 2000));
    Copy();
    EXPECT_EQ(ClipboardLines().size(), 1 + rows + 2);
}

// A data set of `rows` ledger rows, made without XML.
RecordsetPtr ManyRows(int rows) {
    auto store = EmptyStore({{"L_ZTBH", adInteger},
                             {"D_RQ", adDate},
                             {"L_TZLB", adInteger},
                             {"EN_JE", adDouble},
                             {"VC_BZ", adVarWChar}});
    store->Reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        store->AppendRow({1 + i % 5, 45000.0 + i / 5, 1 + i % 2, i * 0.5, QString()});
    return Recordset::Create(store);
}

TEST_F(FooterCopy, AboveAHundredThousandRowsTheCopyAsksFirst) {
    ASSERT_EQ(TBaseListFrame::CopyAskRows, 100000);
    F->Hook = [this](TDataSet*& ds) {
        F->ADODataSet1->SetRecordset(ManyRows(TBaseListFrame::CopyAskRows + 1));
        ds = F->ADODataSet1;
        return false;
    };
    F->RefreshList();
    ASSERT_EQ(F->ADODataSet1->RecordCount(), 100001);
    // The watcher answers the question alone: a slow build's copy shows no
    // progress dialog for it to close (TableCopyTest looks at the progress).
    TProgressSettings::SetDelay(600000);
    struct RestoreDelay {
        ~RestoreDelay() { TProgressSettings::SetDelay(1000); }
    } restoreDelay;
    EXPECT_EQ(FooterText(F, "l_ztbh", 0), QStringLiteral("100001"));

    // Refused (the box's escape and default answer): nothing copied.
    {
        ModalDialogWatcher watcher;
        Copy();
        ASSERT_EQ(watcher.Count(), 1);
        EXPECT_EQ(watcher.Dialogs()[0].title, QStringLiteral("复制表格"));
        EXPECT_TRUE(watcher.Dialogs()[0].text.contains(QStringLiteral("100,001")))
            << watcher.Dialogs()[0].text.toStdString();
        EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Question);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Confirmed: every row, in one walk, with the hourglass.
    std::vector<TCursor> cursors;
    TField* note = F->ADODataSet1->FieldByName(QStringLiteral("VC_BZ"));
    note->OnGetText = TFieldGetTextEvent(note, [&](TField*, QString& text, bool) {
        cursors.push_back(Screen->Cursor());
        text.clear();
    });
    {
        ModalDialogWatcher watcher([](QWidget* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->button(QMessageBox::Yes)->click();
        });
        Copy();
        ASSERT_EQ(watcher.Count(), 1);
        const QStringList lines = ClipboardLines();
        ASSERT_EQ(lines.size(), 1 + 100001 + 2);
        EXPECT_EQ(lines[100001].split('\t')[3], QStringLiteral("50000"));
        // The last 100001 readings are the copy's (the grid may paint while
        // the question is open).
        ASSERT_GE(cursors.size(), 100001u);
        EXPECT_TRUE(std::all_of(cursors.end() - 100001, cursors.end(),
                                [](TCursor c) { return c == crHourGlass; }));
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // At the limit no question is asked.
    F->Hook = [this](TDataSet*& ds) {
        F->ADODataSet1->SetRecordset(ManyRows(20));
        ds = F->ADODataSet1;
        return false;
    };
    F->RefreshList();
    ModalDialogWatcher none;
    Copy();
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(ClipboardLines().size(), 1 + 20 + 2);
}

} // namespace
