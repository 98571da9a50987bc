// The --dump text of a grid over the host's own answer: titles of the
// visible columns, then every row in the grid's order with each cell as the
// grid shows it (pick-list texts, date texts, display formats), the current
// record untouched; and which grid of a window is the one dumped.
#include "host/GridDump.h"
#include "LedgerDatabaseFixture.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"
#include "data/DisplayFormat.h"
#include "grid/DBGridEh.h"
#include "host/LedgerBusinessService.h"
#include "vcl/Forms.h"

namespace {

// Two decimals with the user's separators, thousands grouped.
QString Money(double value) {
    const TNumberFormat separators = TNumberFormat::FromLocale(QLocale());
    QString digits = QString::number(value, 'f', 2);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, separators.ThousandSeparator);
    return whole + separators.DecimalSeparator + digits.mid(point + 1);
}

class GridDumpTest : public LedgerDatabaseFixture {
protected:
    void SetUp() override {
        LedgerDatabaseFixture::SetUp();
        FForm = new TForm(nullptr);
        FData = new TADODataSet(FForm);
        FData->SetEnableBCD(false);
        FSource = new TDataSource(FForm);
        FSource->SetDataSet(FData);
    }
    void TearDown() override {
        FForm->Free();
        LedgerDatabaseFixture::TearDown();
    }

    TDBGridEh* AddGrid() {
        auto* grid = new TDBGridEh(FForm);
        grid->SetParent(FForm);
        grid->SetDataSource(FSource);
        return grid;
    }
    TColumnEh* AddColumn(TDBGridEh* grid, const char* field, const QString& title) {
        TColumnEh* column = grid->Columns()->Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title()->SetCaption(title);
        return column;
    }

    TForm* FForm = nullptr;
    TADODataSet* FData = nullptr;
    TDataSource* FSource = nullptr;
};

} // namespace

TEST_F(GridDumpTest, TitlesThenEveryRowAsShown) {
    TLedgerBusinessService service(*FDatabase);
    QString xml, error;
    ASSERT_EQ(
        service.Call(QString::fromLatin1(LedgerQueryMethod),
                     QStringLiteral("<param><ztbh>2,1</ztbh><begindate>2000-01-01</begindate>"
                                    "<enddate>2100-01-01</enddate><l_tzlb>0</l_tzlb></param>"),
                     xml, error),
        0)
        << error.toStdString();
    FData->SetRecordset(AdoXml::Read(xml));
    ASSERT_TRUE(FData->Active());
    static_cast<TFloatField*>(FData->FieldByName(QStringLiteral("en_je")))
        ->SetDisplayFormat(QStringLiteral(",##0.00"));

    TDBGridEh* grid = AddGrid();
    TColumnEh* book = AddColumn(grid, "l_ztbh", QStringLiteral("账套"));
    book->KeyList()->SetCommaText(QStringLiteral("1,2"));
    book->PickList()->SetCommaText(QStringLiteral("1_A,2_B"));
    AddColumn(grid, "d_rq", QStringLiteral("日期"));
    TColumnEh* kind = AddColumn(grid, "l_tzlb", QStringLiteral("类型"));
    kind->KeyList()->SetCommaText(QStringLiteral("1,2"));
    kind->PickList()->SetCommaText(QStringLiteral("计提,回补"));
    AddColumn(grid, "en_jtbl", QStringLiteral("hidden"))->SetVisible(false);
    AddColumn(grid, "en_je", QStringLiteral("金额\tA"));

    FData->SetRecNo(3);
    ASSERT_EQ(FindFirstGrid(FForm), grid);
    const QStringList lines = GridDumpLines(grid);
    EXPECT_EQ(FData->RecNo(), 3) << "the dump moved the current record";

    ASSERT_EQ(lines.size(), FData->RecordCount() + 1);
    EXPECT_EQ(lines[0], QStringLiteral("账套\t日期\t类型\t金额 A"));
    const RecordsetPtr rows = AdoXml::Read(xml);
    int line = 1;
    for (rows->MoveFirst(); !rows->adoEOF(); rows->MoveNext(), ++line) {
        const QStringList cells = lines[line].split(QLatin1Char('\t'));
        ASSERT_EQ(cells.size(), 4) << lines[line].toStdString();
        const int n = rows->Collect(QStringLiteral("l_ztbh")).AsInteger();
        EXPECT_EQ(cells[0], n == 1 ? QStringLiteral("1_A") : QStringLiteral("2_B"));
        EXPECT_EQ(cells[1], DateToISO(rows->Collect(QStringLiteral("d_rq")).AsDate()));
        EXPECT_EQ(cells[2], rows->Collect(QStringLiteral("l_tzlb")).AsInteger() == 1
                                ? QStringLiteral("计提")
                                : QStringLiteral("回补"));
        const double amount = rows->Collect(QStringLiteral("en_je")).AsDouble();
        EXPECT_EQ(cells[3], Money(amount)) << "amount " << amount;
    }
}

TEST_F(GridDumpTest, TheFirstVisibleGridIsDumpedAndAClosedOneGivesTitlesOnly) {
    EXPECT_EQ(FindFirstGrid(FForm), nullptr);
    TDBGridEh* hidden = AddGrid();
    TDBGridEh* shown = AddGrid();
    hidden->hide();
    EXPECT_EQ(FindFirstGrid(FForm), shown);
    shown->hide();
    EXPECT_EQ(FindFirstGrid(FForm), hidden);

    AddColumn(hidden, "l_ztbh", QStringLiteral("账套"));
    AddColumn(hidden, "d_rq", QStringLiteral("日期"));
    EXPECT_EQ(GridDumpLines(hidden), QStringList{QStringLiteral("账套\t日期")});
}
