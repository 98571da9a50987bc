// "复制表格" written once as UTF-8 bytes: over a table of cases (no selection,
// some rows selected, no rows; Null cells, dates with and without a time,
// numbers with and without a mask, a kind outside its pick list, CJK texts,
// texts with tabs, line breaks and HTML's special characters) the clipboard
// holds the very bytes the copy wrote before (a text built whole and an
// HTML document escaped cell by cell, the reference below); a long copy shows
// the progress with grouped counts, its 取消 leaves the clipboard as it was,
// and a finished copy says "已复制 N 行".
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <charconv>

#include "ListFrameFixture.h"
#include "data/ExcelNumberFormat.h"
#include "data/Recordset.h"
#include "data/RowStore.h"
#include "grid/DBGridEhFooter.h"
#include "grid/DBGridEhShownTable.h"
#include "lwlib/lwVariantList.h"
#include "vcl/Menus.h"
#include "vcl/Notice.h"
#include "vcl/ProgressSettings.h"

namespace {

// --- the reference: the copy as it was written before ----------------------

QString RefLine(const QStringList& cells) {
    QString out;
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += u'\t';
        // A tab parts two cells and a line feed ends a row, so a tab, line feed or carriage return
        // inside a cell becomes one space each. "\r\n" therefore leaves two spaces.
        for (QChar c : cells[i])
            out += (c == u'\t' || c == u'\n' || c == u'\r') ? QChar(u' ') : c;
    }
    return out;
}

// toHtmlEscaped turns <, >, & and the double quote into entities and leaves the apostrophe as it
// is.
void RefEscaped(QByteArray& out, const QString& text) {
    out += text.toHtmlEscaped().toUtf8();
}

QString RefStyle(const QString& format) {
    QString css = format;
    css.replace(u'\\', QStringLiteral("\\\\"));
    css.replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral("mso-number-format:'%1'").arg(css);
}

// Writes the value twice: at full precision in x:num, for a spreadsheet to calculate with, and as
// the shown text, which a mask may have rounded.
void RefNumberCell(QByteArray& out, double value, const QByteArray& attributes,
                   const QString& text) {
    char digits[32];
    // to_chars gives the shortest digits that read back as the same double, with a point in any
    // locale. It writes no terminating zero, so the length comes from the returned end pointer.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out += "<td" + attributes + " x:num=\"" + QByteArray(digits, end - digits) + "\">";
    RefEscaped(out, text);
    out += "</td>";
}

// One copied column. Its place in the list, not in the grid, numbers its CSS class, so the style
// block and the cells must both count over the same list.
struct RefColumn {
    TColumnEh* Column;
    int Kind; // 0 text, 1 number, 2 date
    QString Format;
};

// The two forms of one copy as they lie on the clipboard, both in UTF-8.
struct Texts {
    QByteArray Text;
    QByteArray Html;
};

// The copy of the rows `frame` copies, as it was made before: the whole text
// in a QString (put on the clipboard with setText, read back as UTF-8), the
// HTML cell by cell through toHtmlEscaped().toUtf8().
Texts ReferenceCopy(TBaseListFrame* frame) {
    TDBGridEh& grid = *frame->DBGridEh1;
    // A closed data set counts as none: the copy is then the titles alone, without data or footer
    // rows.
    TDataSet* data = grid.DataSet() && grid.DataSet()->Active() ? grid.DataSet() : nullptr;
    QList<RefColumn> columns;
    for (int i = 0; i < grid.Columns()->Count(); ++i) {
        TColumnEh* column = grid.Columns()->Items(i);
        TField* field = column->Field();
        // Hidden columns are left out, and so are check-box columns bound to no field while a data
        // set is open.
        if (!column->Visible() || (column->Checkboxes() && !field && data))
            continue;
        RefColumn c{column, 0, {}};
        // A pick list, check boxes or an OnGetText handler can show something other than the
        // field's value, so such columns stay text and their raw number is not put into the HTML.
        if (field && column->KeyList()->Count() == 0 && !column->Checkboxes() &&
            !field->OnGetText) {
            if (auto* n = dynamic_cast<TNumericField*>(field))
                c = {column, 1, ExcelNumberFormat(n->DisplayFormat())};
            else if (auto* d = dynamic_cast<TDateTimeField*>(field))
                c = {column, 2, ExcelDateFormat(d->DisplayFormat())};
        }
        columns << c;
    }
    const int count = data ? data->RecordCount() : 0;
    // An empty selection means that all rows are copied, not none.
    const bool selected =
        frame->RowSelection() && frame->RowSelection()->Count() > 0 && data != nullptr;

    QStringList titles;
    for (const RefColumn& c : columns)
        titles << c.Column->Title()->Caption();
    QString text = RefLine(titles) + u'\n';
    QByteArray html = "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head>"
                      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                      "<style>";
    // A column without a format gets no rule, though its number cells still name their class. The
    // number is the list index, so the fourth copied column is .c3.
    for (int i = 0; i < columns.size(); ++i)
        if (!columns[i].Format.isEmpty())
            html += ".c" + QByteArray::number(i) + '{' + RefStyle(columns[i].Format).toUtf8() + '}';
    html += "</style></head><body><table border=\"1\">\n<tr>";
    for (const QString& title : titles) {
        html += "<th>";
        RefEscaped(html, title);
        html += "</th>";
    }
    html += "</tr>\n";
    for (int recNo = 1; recNo <= count; ++recNo) {
        // Makes recNo, counted from 1, the active record for this turn of the loop; DisplayText
        // and the field reads below take their values from it.
        TDataSet::ActiveRecordScope row(*data, recNo);
        if (selected && !frame->RowInSelection(recNo))
            continue;
        QStringList cells;
        html += "<tr>";
        for (int i = 0; i < columns.size(); ++i) {
            const QString cell = columns[i].Column->DisplayText();
            cells << cell;
            TField* field = columns[i].Kind == 0 ? nullptr : columns[i].Column->Field();
            // A Null in a number or date column gets a plain cell without x:num, so that it does
            // not arrive as a zero.
            if (!field || field->IsNull()) {
                html += "<td>";
                RefEscaped(html, cell);
                html += "</td>";
            } else {
                // A date goes out as its day number with the time as the fraction: 45000.75 is
                // written as x:num="45000.75", the .75 being 18:00.
                RefNumberCell(html, columns[i].Kind == 1 ? field->AsFloat() : field->AsDateTime(),
                              " class=\"c" + QByteArray::number(i) + '"', cell);
            }
        }
        html += "</tr>\n";
        text += RefLine(cells) + u'\n';
    }
    // Footer rows follow whenever a data set is open, even if it has no rows or just some are
    // selected.
    if (data) {
        for (int r = 0; r < grid.FooterRowCount(); ++r) {
            QStringList cells;
            html += "<tr>";
            for (const RefColumn& c : columns) {
                // A column may have no footer in this row; its empty cell keeps the later columns
                // in their places.
                const TColumnFooterEh* footer = c.Column->Footers()->Find(r);
                cells << (footer ? footer->Text() : QString());
                if (footer && footer->HasNumber()) {
                    // Footers carry their format in a style attribute of their own, since it can
                    // differ from the column's, as with the second sum of the amounts here. The
                    // CSS escaping comes first, then the HTML escaping that the attribute needs.
                    const QString format = ExcelNumberFormat(footer->ShownFormat());
                    const QByteArray style =
                        format.isEmpty()
                            ? QByteArray()
                            : " style=\"" + RefStyle(format).toHtmlEscaped().toUtf8() + '"';
                    RefNumberCell(html, footer->Number(), style, footer->Text());
                } else {
                    html += "<td>";
                    RefEscaped(html, footer ? footer->Text() : QString());
                    html += "</td>";
                }
            }
            html += "</tr>\n";
            text += RefLine(cells) + u'\n';
        }
    }
    html += "</table></body></html>\n";
    return {text.toUtf8(), html};
}

// --- the rows ----------------------------------------------------------------

// The rows of the cases: key L_ID; the ledger's columns, each Null somewhere.
RecordsetPtr CaseRows() {
    auto store = std::make_shared<RowStore>();
    const std::pair<const char*, DataTypeEnum> columns[] = {
        {"L_ID", adInteger},   {"L_ZTBH", adInteger}, {"D_RQ", adDate},
        {"L_TZLB", adInteger}, {"EN_JE", adDouble},   {"VC_BZ", adVarWChar}};
    for (const auto& [name, type] : columns) {
        TColumnInfo c;
        c.Name = QString::fromLatin1(name);
        c.Type = type;
        store->AddColumn(c);
    }
    const Variant null = Null();
    // Row 3 is Null outside its key, while row 6 has an empty text. The amounts -0.005 and
    // 99999999.995 lie at the edge of rounding to two decimals, and row 7 begins with characters
    // that take two UTF-16 units each.
    const QList<QList<Variant>> rows = {
        {1, 1, 45000.0, 1, 1234.5, QStringLiteral("普通的备注")},
        {2, 2, 45000.75, 2, -0.005, QStringLiteral("a\tb\tc")},
        {3, null, null, null, null, null},
        {4, 12345678, 2.0, 3, 1e12 + 0.01, QStringLiteral("第一行\n第二行\r\n第三行")},
        {5, 1, 45001.0, 1, 0.0, QStringLiteral("<b>&amp;\"'</b> & <")},
        {6, 2, 45002.5, 2, 3.14159, QString()},
        {7, 3, 45003.0, 1, 99999999.995, QStringLiteral("𠀀𠀁 扩展B区 ☃")},
    };
    for (const QList<Variant>& row : rows)
        store->AppendRow(row);
    return Recordset::Create(store);
}

class TableCopy : public ::testing::Test {
protected:
    void SetUp() override {
        F = Host.Add(alClient, QStringLiteral("L_ID"));
        // The hook looks at Rows each time it runs, so a test changes the data by setting Rows and
        // then calling RefreshList. The mask is set after SetRecordset, on the field of the
        // records just given.
        F->Hook = [this](TDataSet*& ds) {
            F->ADODataSet1->SetRecordset(Rows ? Rows() : CaseRows());
            if (auto* amount = dynamic_cast<TNumericField*>(
                    F->ADODataSet1->FieldByName(QStringLiteral("EN_JE"))))
                amount->SetDisplayFormat(QStringLiteral("#,##0.00"));
            ds = F->ADODataSet1;
            return false;
        };
        // These two footer rows are the "+ 2" in the line counts of the tests.
        F->DBGridEh1->SetFooterRowCount(2);
        F->ColumnByField(QStringLiteral("l_ztbh"), false)->Footer()->SetValueType(fvtCount);
        TColumnEh* amount = F->ColumnByField(QStringLiteral("en_je"), false);
        amount->Footers()->Items(0)->SetValueType(fvtSum);
        amount->Footers()->Items(1)->SetValueType(fvtSum);
        amount->Footers()->Items(1)->SetSumSigns(QStringLiteral("l_tzlb"), {{1, 1}, {2, -1}});
        amount->Footers()->Items(1)->SetDisplayFormat(QStringLiteral("#,##0.000 'net'"));
        Host.Show();
        F->RefreshList();
    }
    // The delay is shared by the whole process; a test that sets it to 0 must not leave it so for
    // the next one.
    void TearDown() override { TProgressSettings::SetDelay(1000); }

    // 复制表格 from the pop-up menu, over a clipboard holding "before".
    void Copy() {
        // The known text lets a test tell a clipboard left alone from one that was written.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        F->NacCopyTable->MenuAction()->trigger();
    }
    QLabel* Notice() const {
        return F->DBGridEh1->horizontalHeader()->findChild<QLabel*>(QString::fromLatin1(NoticeName),
                                                                    Qt::FindDirectChildrenOnly);
    }

    FrameHost Host;
    TTestListFrame* F = nullptr;
    // Empty means CaseRows.
    std::function<RecordsetPtr()> Rows;
};

TEST_F(TableCopy, TheClipboardHoldsTheBytesTheCopyMadeBeforeOverATableOfCases) {
    struct Case {
        const char* Name;
        std::vector<int> Selected; // L_ID of the rows selected
        bool NoRows;
        // Title line, data rows and footer rows. The reference asks the same RowInSelection as the
        // frame, so comparing the two could miss a wrong choice of rows; this fixed count does
        // not.
        int Lines; // on the clipboard's text
    };
    const Case cases[] = {
        {"every row", {}, false, 1 + 7 + 2},
        {"three selected", {2, 4, 5}, false, 1 + 3 + 2},
        {"one selected, the nulls", {3}, false, 1 + 1 + 2},
        {"no rows", {}, true, 1 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rows = c.NoRows ? std::function<RecordsetPtr()>([] {
            RecordsetPtr rows = CaseRows();
            // The filter leaves the data set open but empty, so the footers are still copied: 1 +
            // 2 lines.
            rows->SetFilter(QStringLiteral("L_ID < 0"));
            return rows;
        })
                        : nullptr;
        F->SetMultiSelect(!c.Selected.empty());
        F->RefreshList();
        if (!c.Selected.empty()) {
            // Starting multiple selection may already have selected the current row, so the list
            // is emptied before the case's keys go in. As the list is edited directly, the footers
            // are then brought up to date before the reference reads them.
            F->SelectList()->Clear();
            for (int id : c.Selected)
                F->SelectList()->Add(Variant(id));
            F->UpdateFooterRows();
        }
        const Texts expected = ReferenceCopy(F);
        Copy();
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        ASSERT_NE(mime, nullptr);
        EXPECT_EQ(mime->data(QStringLiteral("text/plain")), expected.Text);
        EXPECT_EQ(mime->data(QStringLiteral("text/html")), expected.Html);
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(expected.Text));
        EXPECT_EQ(mime->html(), QString::fromUtf8(expected.Html));
        EXPECT_EQ(QString::fromUtf8(expected.Text).count(u'\n'), c.Lines);
    }
    // What the reference itself makes of the special texts.
    F->SetMultiSelect(false);
    Rows = nullptr;
    F->RefreshList();
    Copy();
    const QString text = QApplication::clipboard()->text();
    EXPECT_TRUE(text.contains(QStringLiteral("\ta b c\n"))) << text.toStdString();
    // The first break was a single line feed, the second "\r\n": one space, then two.
    EXPECT_TRUE(text.contains(QStringLiteral("\t第一行 第二行  第三行\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\t𠀀𠀁 扩展B区 ☃\n")));
    const QString html = QApplication::clipboard()->mimeData()->html();
    // The text already held "&amp;", whose ampersand is escaped again, giving "&amp;amp;".
    EXPECT_TRUE(
        html.contains(QStringLiteral("<td>&lt;b&gt;&amp;amp;&quot;'&lt;/b&gt; &amp; &lt;</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("x:num=\"1234.5\">1,234.50</td>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td></td>"))); // a Null amount
}

// The rows of a copy that takes a while: `rows` of the cases' kind.
RecordsetPtr ManyRows(int rows) {
    auto store = std::make_shared<RowStore>();
    const std::pair<const char*, DataTypeEnum> columns[] = {
        {"L_ID", adInteger}, {"L_ZTBH", adInteger}, {"EN_JE", adDouble}, {"VC_BZ", adVarWChar}};
    for (const auto& [name, type] : columns) {
        TColumnInfo c;
        c.Name = QString::fromLatin1(name);
        c.Type = type;
        store->AddColumn(c);
    }
    for (int i = 0; i < rows; ++i)
        store->AppendRow({i, 1 + i % 3, i * 0.5, QStringLiteral("备注 %1").arg(i)});
    return Recordset::Create(store);
}

TEST_F(TableCopy, ALongCopyShowsGroupedCountsItsCancelKeepsTheClipboardAndTheEndIsSaid) {
    const int rows = 1500;
    // No capture is needed: rows is a constant initialised with a literal.
    Rows = [] {
        return ManyRows(rows);
    };
    F->RefreshList();
    ASSERT_EQ(F->ADODataSet1->RecordCount(), rows);
    // Shown from the start; each turn of the event loop looks at it.
    TProgressSettings::SetDelay(0);
    QStringList seen;
    bool cancel = true;
    // Copy() returns when the copy is over, so the user's part has to run from inside it: a timer
    // of interval 0 fires whenever the copy lets events be handled.
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != QStringLiteral("ReportProgress"))
            return;
        seen << dialog->windowTitle() + u'|' + dialog->findChild<QLabel*>()->text();
        if (cancel) {
            // Cleared before the click, so that the button is pressed once even if the timer fires
            // again meanwhile, and the second copy below runs undisturbed.
            cancel = false;
            QPushButton* button = dialog->findChild<QPushButton*>();
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        }
    });
    user.start();

    Copy();
    ASSERT_FALSE(seen.isEmpty());
    // The first count seen has two or three digits, so the dialog appears after at least 10 and
    // before 1,000 of the 1,500 rows.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^复制表格\\|正在复制：[0-9]{2,3} / 1,500 行$"))
                    .match(seen[0])
                    .hasMatch())
        << seen[0].toStdString();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    ASSERT_NE(Notice(), nullptr);
    EXPECT_EQ(Notice()->text(), QStringLiteral("复制已取消。"));
    // A cancelled copy must also take away its dialog and its wait cursor, both Qt's override and
    // the one of Screen.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Run to its end: every row, and the notice with the grouped count.
    seen.clear();
    Copy();
    EXPECT_FALSE(seen.isEmpty());
    // One title line, 1,500 rows and two footers: 1,503 line ends.
    EXPECT_EQ(QApplication::clipboard()->text().count(u'\n'), 1 + rows + 2);
    ASSERT_NE(Notice(), nullptr);
    EXPECT_EQ(Notice()->text(), QStringLiteral("已复制 1,500 行"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
