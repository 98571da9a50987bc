// The business service's faults end to end: the module loaded with dlopen,
// the window made by Fxjjthbtz, a refresh from the tool bar, and a service
// that answers negative, throws, answers nothing, malformed XML, a long
// document with one bad value in its last row, or markup and a DOCTYPE. Each
// gives one clear message; the rows on screen, the current row, the cursor
// and the grid's controls are as before; the service's texts show as plain
// text.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "ModalDialogWatcher.h"
#include "ReliabilityHost.h"
#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "rtl/SysUtils.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/Screen.h"
#include "vcl/ToolBar.h"

namespace {

// A cell as the grid shows it.
QString Cell(TDBGridEh* grid, int row, int column) {
    return grid->model()->data(grid->model()->index(row, column), Qt::DisplayRole).toString();
}

const QString QueryCaption = QStringLiteral("获取风险金计提回补台账");
const QString Markup = QStringLiteral("<b>bold</b><img src=x>");

class ServiceFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_NE(ModuleEntry(), nullptr);
        for (int i = 0; i < 5; ++i) {
            TLedgerTestRow row;
            row.Book = 3;
            row.Date = QStringLiteral("2024-0%1-28").arg(i + 1);
            FService.Rows << row;
        }
        RegisterTestHost(FService, FDir.filePath(QStringLiteral("host.ini")),
                         QStringLiteral(LW_RUNTIME_DIR));
        FWindow = ModuleEntry()(L"", 0, nullptr);
        ASSERT_NE(FWindow, nullptr);
        FWindow->resize(870, 500);
        FWindow->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, 3);
        FWindow->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow));
        FGrid = GridOf(FirstFrame(FWindow));
        ASSERT_NE(FGrid, nullptr);
        FData = FGrid->DataSource()->DataSet();
        ASSERT_NE(FData, nullptr);
        ASSERT_EQ(FData->RecordCount(), 5);
    }
    void TearDown() override {
        if (FWindow)
            FWindow->Free();
        ClearHostServices();
    }

    void Refresh() { QTest::mouseClick(Named<TToolButton>(FWindow, "btnRefresh"), Qt::LeftButton); }

    QTemporaryDir FDir;
    TFaultyService FService;
    TForm* FWindow = nullptr;
    TDBGridEh* FGrid = nullptr;
    TDataSet* FData = nullptr;
};

// A ledger document of `rows` rows whose last row has a bad amount.
QString LongAnswerWithBadLastRow(int rows) {
    QList<TLedgerTestRow> list;
    list.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        TLedgerTestRow row;
        row.Book = 1 + 2 * (i % 2);
        row.Date = QDate(2000, 1, 1).addDays(i).toString(Qt::ISODate);
        list << row;
    }
    QString xml = LedgerRowsXml(list);
    const qsizetype last = xml.lastIndexOf(QStringLiteral("en_je='"));
    xml.replace(last, 7 + 3, QStringLiteral("en_je='1.5x"));
    return xml;
}

TEST_F(ServiceFaultsTest, EachFaultGivesOneMessageAndKeepsTheRows) {
    struct TCase {
        const char* Name;
        std::function<int(QString&, QString&)> Answer;
        QString Caption;      // empty: the application's title
        QString Text;         // exact text, or empty
        const char* Contains; // part of the text (nullptr: none)
    };
    // 10^5 rows keep the case quick in every build; the reader takes rows one
    // at a time, so a longer document only takes longer.
    const int longRows = 100000;
    const QString longAnswer = LongAnswerWithBadLastRow(longRows);
    const TCase cases[] = {
        {"negative answer",
         [](QString&, QString& error) {
             error = QStringLiteral("数据库连接已断开");
             return -1;
         },
         QueryCaption, QStringLiteral("数据库连接已断开"), nullptr},
        {"negative answer without a text", [](QString&, QString&) { return -7; }, QueryCaption,
         QString(), "-7"},
        {"exception thrown by the service",
         [](QString&, QString&) -> int { throw Exception(QStringLiteral("服务进程已退出")); },
         QueryCaption, QStringLiteral("服务进程已退出"), nullptr},
        {"std exception thrown by the service",
         [](QString&, QString&) -> int { throw std::runtime_error("bad_alloc in service"); },
         QueryCaption, QStringLiteral("bad_alloc in service"), nullptr},
        {"empty answer",
         [](QString& result, QString&) {
             result.clear();
             return 0;
         },
         QString(), QString(), nullptr},
        {"malformed XML",
         [](QString& result, QString&) {
             result = QStringLiteral("<xml><rs:data><z:row l_ztbh='1'></xml>");
             return 0;
         },
         QString(), QString(), nullptr},
        {"10^5 rows, bad amount in the last row",
         [&longAnswer](QString& result, QString&) {
             result = longAnswer;
             return 0;
         },
         QString(), QString(), "1.5x"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        FData->SetRecNo(4);
        FService.Answer = c.Answer;
        const int queries = FService.QueryCount;
        ModalDialogWatcher watcher;
        Refresh();
        EXPECT_EQ(FService.QueryCount, queries + 1);
        ASSERT_EQ(watcher.Count(), 1) << "one message, nothing else";
        const ModalDialogWatcher::Dialog& box = watcher.Dialogs()[0];
        std::printf("[ %s ] message: \"%s\" (caption \"%s\")\n", c.Name, qPrintable(box.text),
                    qPrintable(box.title));
        EXPECT_EQ(box.className, QStringLiteral("QMessageBox"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.title, c.Caption.isEmpty() ? Application->Title() : c.Caption);
        EXPECT_FALSE(box.text.trimmed().isEmpty());
        if (!c.Text.isEmpty()) {
            EXPECT_EQ(box.text, c.Text);
        }
        if (c.Contains) {
            EXPECT_TRUE(box.text.contains(QString::fromLatin1(c.Contains)))
                << box.text.toStdString();
        }
        // The rows, the current row, the cursor and the grid are as before.
        EXPECT_EQ(FGrid->DataSource()->DataSet(), FData);
        EXPECT_TRUE(FData->Active());
        EXPECT_EQ(FData->RecordCount(), 5);
        EXPECT_EQ(FData->RecNo(), 4);
        EXPECT_EQ(FGrid->model()->rowCount(), 5);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_FALSE(FData->ControlsDisabled());
    }
    // And the next good answer shows its rows.
    FService.Answer = {};
    FService.Rows.removeLast();
    ModalDialogWatcher watcher;
    Refresh();
    EXPECT_EQ(watcher.Count(), 0);
    EXPECT_EQ(FData->RecordCount(), 4);
}

// The service's texts are shown as text: markup in an error text shows
// literally in a plain-text message box, markup in an account set's name
// literally in the grid's cells.
TEST_F(ServiceFaultsTest, MarkupFromTheServiceShowsAsPlainText) {
    std::vector<Qt::TextFormat> formats;
    ModalDialogWatcher watcher([&formats](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            formats.push_back(box->textFormat());
    });
    FService.Answer = [](QString&, QString& error) {
        error = Markup;
        return -1;
    };
    Refresh();
    ASSERT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.Dialogs()[0].text, Markup);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_EQ(formats[0], Qt::PlainText);
    // A label inside the box shows the literal text as well.
    FService.Answer = {};

    // A new window reads the dictionary of account sets with the markup name.
    FWindow->Free();
    FWindow = nullptr;
    FService.Books = {{QStringLiteral("3"), Markup}};
    FWindow = ModuleEntry()(L"", 0, nullptr);
    ASSERT_NE(FWindow, nullptr);
    FWindow->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, 3);
    FWindow->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow));
    TDBGridEh* grid = GridOf(FirstFrame(FWindow));
    ASSERT_NE(grid, nullptr);
    // The column shows the code, "_" and the name, as the dictionary fills it.
    int bookColumn = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (Cell(grid, 0, c).endsWith(Markup))
            bookColumn = c;
    ASSERT_GE(bookColumn, 0) << "the account set's name is not shown literally";
    EXPECT_EQ(Cell(grid, 0, bookColumn), QStringLiteral("3_") + Markup);
    EXPECT_FALSE(FWindow->windowTitle().contains(QStringLiteral("<img")));
    EXPECT_EQ(watcher.Count(), 1);
}

// A DOCTYPE with entities is not expanded: an entity in a number is a bad
// value (one message, the rows stay); an entity in a name shows as written;
// a nested expansion ("billion laughs") costs nothing.
TEST_F(ServiceFaultsTest, DoctypeAndEntitiesAreNeverExpanded) {
    const QString doctype = QStringLiteral(
        "<!DOCTYPE xml [<!ENTITY big \"12345\"><!ENTITY ext SYSTEM \"file:///etc/passwd\">"
        "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>");
    QString xml = LedgerRowsXml(FService.Rows.mid(0, 1));
    xml.replace(QStringLiteral("en_je='1.5'"), QStringLiteral("en_je='&big;'"));
    xml.prepend(doctype);
    FData->SetRecNo(2);
    FService.Answer = [&xml](QString& result, QString&) {
        result = xml;
        return 0;
    };
    ModalDialogWatcher watcher;
    Refresh();
    ASSERT_EQ(watcher.Count(), 1);
    std::printf("[ entity in a number ] message: \"%s\"\n", qPrintable(watcher.Dialogs()[0].text));
    EXPECT_EQ(watcher.Dialogs()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(watcher.Dialogs()[0].text.contains(QStringLiteral("12345")));
    EXPECT_EQ(FData->RecordCount(), 5);
    EXPECT_EQ(FData->RecNo(), 2);
    FService.Answer = {};

    // Names with entities in the dictionary of a new window.
    FWindow->Free();
    FWindow = nullptr;
    QString books = DictionaryXml({{QStringLiteral("3"), QStringLiteral("&ext;&d;")}});
    books.prepend(doctype);
    FService.BooksXml = books;
    FWindow = ModuleEntry()(L"", 0, nullptr);
    ASSERT_NE(FWindow, nullptr);
    FWindow->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, 3);
    FWindow->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow));
    TDBGridEh* grid = GridOf(FirstFrame(FWindow));
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->model()->rowCount(), 0);
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString cell = Cell(grid, 0, c);
        EXPECT_FALSE(cell.contains(QStringLiteral("root:"))) << "an external entity was read";
        EXPECT_FALSE(cell.contains(QStringLiteral("aaaaaaaaaa"))) << "an entity was expanded";
        EXPECT_LT(cell.size(), 100);
    }
    std::printf("[ entity in a name ] cell: \"%s\"\n", qPrintable(Cell(grid, 0, 0)));
}

} // namespace
