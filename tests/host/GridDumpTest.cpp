// The --dump text of a grid over the host's own answer: titles of the
// visible columns, then every row in the grid's order with each cell as the
// grid shows it (pick-list texts, date texts, display formats), the current
// record untouched; and which grid of a window is the one dumped.
#include <cstdio>
#include <memory>

#include "LedgerDatabaseFixture.h"
#include "data/ADODB.h"
#include "data/AdoXml.h"
#include "data/DisplayFormat.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEh.h"
#include "host/GridDump.h"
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

// The written dump holds the same lines as the walk, each ended by '\n', in
// UTF-8, also when it passes the writer's buffer many times; a stream that
// cannot be written is said as a failure.
TEST_F(GridDumpTest, WrittenLineByLineAsTheWalkMakesThemAndAWriteFailureIsSaid) {
    auto store = std::make_shared<RowStore>();
    for (const auto& [name, type] : {std::pair{"VC_A", adVarWChar}, {"EN_B", adDouble}}) {
        TColumnInfo c;
        c.Name = QString::fromLatin1(name);
        c.Type = type;
        store->AddColumn(c);
    }
    const int rows = 5000; // about 150 KB: more than two buffers
    for (int i = 0; i < rows; ++i)
        store->AppendRow({QStringLiteral("账套\t%1\n<&\">第二行").arg(i), i * 0.25});
    FData->SetRecordset(Recordset::Create(store));
    TDBGridEh* grid = AddGrid();
    AddColumn(grid, "vc_a", QStringLiteral("名称"));
    AddColumn(grid, "en_b", QStringLiteral("金额"));

    const QStringList lines = GridDumpLines(grid);
    ASSERT_EQ(lines.size(), rows + 1);
    EXPECT_EQ(lines[7], QStringLiteral("账套 6 <&\">第二行\t1.5"));
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(WriteGridDump(grid, file));
    std::rewind(file);
    QByteArray written;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        written.append(chunk, static_cast<qsizetype>(n));
    std::fclose(file);
    EXPECT_GT(written.size(), 2 * 64 * 1024);
    EXPECT_EQ(written, (lines.join(u'\n') + u'\n').toUtf8());

    if (std::FILE* full = std::fopen("/dev/full", "w")) {
        EXPECT_FALSE(WriteGridDump(grid, full));
        std::fclose(full);
    }
}
