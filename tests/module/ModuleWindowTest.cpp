// The ledger window as a host sees it: created through the library's export,
// inspected through its components, its interface, its message and its
// published property, and destroyed, which stores its selection mode.
#include <gtest/gtest.h>

#include <QFile>
#include <QMetaProperty>
#include <QPointer>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "ModalDialogWatcher.h"
#include "ModuleHost.h"
#include "grid/DBGridEh.h"
#include "lwfalib/lwComboBook.h"
#include "lwlib/lwComboBoxValue.h"
#include "lwlib/lwDateTimePicker.h"
#include "module/IModuleForm.h"
#include "rtl/DateUtils.h"
#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"
#include "vcl/Screen.h"
#include "vcl/StdCtrls.h"
#include "vcl/ToolBar.h"
#include "vcl/TreeView.h"

namespace {

// Pins the number at compile time. The tests below send the message by name, so they would not
// notice a changed value.
static_assert(WM_MODULECOMMAND == 1594);

// Settings files are compared as raw bytes, so expected text is encoded here too. A character that
// GBK lacks fails at this point and not later as a puzzling mismatch.
QByteArray Gbk(const QString& text) {
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError());
    return bytes;
}

// The host's settings file: other sections, comments and blank lines, the
// module's section with a key of its own besides SelectOption.
QString SettingsText(const QString& selectOption, const QString& books = QString(),
                     const QString& more = QString()) {
    // The [Other] section carries its own SelectOption=0, so a write to the wrong section would
    // show. A null books leaves the SelectedBooks line out. The three-argument arg fills all
    // markers in one pass, so a percent sign inside a value is not taken for a marker.
    return QStringLiteral("; 主机设置\r\n"
                          "[系统]\r\n"
                          "用户=张三\r\n"
                          "\r\n"
                          "# 模块设置\r\n"
                          "[风险金台账]\r\n"
                          "Width=870\r\n"
                          "SelectOption=%1\r\n"
                          "%2"
                          "%3"
                          "\r\n"
                          "[Other]\r\n"
                          "SelectOption=0\r\n")
        .arg(selectOption,
             books.isNull() ? QString() : QStringLiteral("SelectedBooks=%1\r\n").arg(books), more);
}

// A file that cannot be opened reads as empty, which then fails the caller's comparison with the
// expected text.
QByteArray ReadFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is closed, and so flushed, when f goes out of scope; the module therefore finds the
// full contents once this returns.
void WriteFile(const QString& name, const QByteArray& bytes) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Tells two failures apart: no component of that name, and a component of another class, which
// dynamic_cast turns into null. Both are EXPECTs, so the test goes on with the null result.
template <typename T> T* Find(TForm* window, const char* name) {
    TComponent* c = window->FindComponent(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    T* typed = dynamic_cast<T*>(c);
    EXPECT_NE(typed, nullptr) << name << " has another class";
    return typed;
}

// Gives each test its own temporary settings path, host and database date. The settings file
// itself is not created here; a test that needs one writes it before making a window, because the
// module reads it during creation.
class ModuleWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_NE(ModuleEntry(), nullptr);
        FSettings = FDir.filePath(QStringLiteral("host.ini"));
        FHost = std::make_unique<TTestHost>(FSettings);
        // The time of day is there to be dropped: 15:30 is about 0.6458 of a day, so a date picker
        // that kept it would differ from the plain date.
        TTestHost::SetDatabaseDate(EncodeDateTime(2024, 3, 1, 15, 30, 0));
    }
    // Windows go first, while the host is still registered, because destroying one asks the host
    // for its section and may store settings. A QPointer turns null when a test has freed its
    // window itself, so no window is freed twice.
    void TearDown() override {
        for (QPointer<TForm>& w : FWindows)
            if (w)
                w->Free();
        FHost.reset();
        Screen->SetPixelsPerInch(FSavedPpi);
    }

    // Creates the window through the library's export, as a host would, and remembers it for
    // TearDown, so a test may leave it alive.
    TForm* NewWindow(std::int32_t* resultCode = nullptr) {
        TForm* window = ModuleEntry()(L"host text", 42, resultCode);
        FWindows.emplace_back(window);
        return window;
    }

    QTemporaryDir FDir;
    QString FSettings;
    std::unique_ptr<TTestHost> FHost;
    std::vector<QPointer<TForm>> FWindows;
    // Taken while the fixture is being built, before a test can change it. Screen is shared by the
    // process, so a changed density would otherwise carry over into the next test.
    int FSavedPpi = Screen->PixelsPerInch();
};

} // namespace

TEST_F(ModuleWindowTest, ResultCodeIsClearedWhenGiven) {
    TForm* withoutCode = NewWindow(nullptr);
    ASSERT_NE(withoutCode, nullptr);
    EXPECT_EQ(withoutCode->Owner(), Application);

    // The non-zero values prove that the module writes the code; with 0 alone, an untouched
    // variable would pass as well.
    for (std::int32_t before : {12345, -1, 0}) {
        std::int32_t code = before;
        TForm* window = NewWindow(&code);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(code, 0) << "held " << before;
        // The first window is still alive, so a different pointer shows that each of these calls
        // made a new window instead of handing out a shared one.
        EXPECT_NE(window, withoutCode);
    }
}

TEST_F(ModuleWindowTest, NewWindowIsHiddenWithoutFrameOnTheAccountingDate) {
    TForm* window = NewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    // Frames are searched for twice, among the owned components and in the widget tree, because a
    // frame can have a parent without being owned by the window, and the other way round.
    for (int i = 0; i < window->ComponentCount(); ++i)
        EXPECT_EQ(dynamic_cast<TFrame*>(window->Components(i)), nullptr)
            << window->Components(i)->Name().toStdString();
    EXPECT_TRUE(window->findChildren<TFrame*>().isEmpty());

    auto* begin = Find<TlwfDateTimePicker>(window, "begindate");
    auto* end = Find<TlwfDateTimePicker>(window, "enddate");
    ASSERT_TRUE(begin && end);
    EXPECT_DOUBLE_EQ(begin->GetDate(), EncodeDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(begin->DateTime(), EncodeDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(end->GetDate(), EncodeDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(end->DateTime(), EncodeDate(2024, 3, 1));

    auto* kind = Find<TlwComboBoxValue>(window, "cbbLX");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->Text(), QStringLiteral("全部"));
    EXPECT_EQ(kind->ItemIndex(), 0);
    EXPECT_EQ(kind->Value(), QStringLiteral("0"));
    EXPECT_EQ(kind->Items(), (QStringList{"全部", "计提", "回补"}));
    EXPECT_EQ(kind->Values(), (QStringList{"0", "1", "2"}));
}

TEST_F(ModuleWindowTest, ComponentsInTheFormDescriptionsOrder) {
    TForm* window = NewWindow();
    // mid keeps the first 31 names, so extra components at the end pass, while one that is
    // missing, moved or inserted among these fails. Case counts as well: BtnOpen, but btnAdd.
    const QStringList expected = {
        "ToolBar1",     "BtnOpen",    "ToolButton3", "btnAdd",     "btnEdit",    "btnDel",
        "ToolButton1",  "btnRefresh", "ToolButton5", "btnPrint",   "btnExcel",   "ToolButton8",
        "btnClose",     "Panel2",     "Label2",      "cb_ztbh",    "Label3",     "begindate",
        "Label4",       "enddate",    "lblLX",       "cbbLX",      "Panel1",     "Panel3",
        "Label1",       "tvYwlb",     "ImageList",   "ilTreeView", "PopupMenu1", "N_SingleSelect",
        "N_MultiSelect"};
    QStringList names;
    for (int i = 0; i < window->ComponentCount(); ++i)
        names << window->Components(i)->Name();
    // Components a later part adds (the report actions) come after these.
    EXPECT_EQ(names.mid(0, expected.size()), expected);
    EXPECT_EQ(window->Caption(), QStringLiteral("lwFxjjthbtzForm"));
}

TEST_F(ModuleWindowTest, ToolBarShowsRefreshPrintExportClose) {
    TForm* window = NewWindow();
    // A child widget reports isVisible only when its ancestors are shown, so the window has to be
    // shown before the buttons are compared.
    window->Show();
    auto* bar = Find<TToolBar>(window, "ToolBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Flat());
    EXPECT_TRUE(bar->ShowCaptions());
    EXPECT_EQ(bar->EdgeBorders(), ebBottom);
    EXPECT_EQ(bar->Images(), Find<TImageList>(window, "ImageList"));

    // One row for each button in bar order, hidden ones included. The empty caption and image -1
    // of the separators are placeholders: the loop compares captions and images of real buttons
    // only.
    struct {
        const char* Name;
        const char* Caption;
        int Image;
        bool Separator;
        bool Shown;
    } table[] = {
        {"BtnOpen", "查看", 19, false, false},   {"ToolButton3", "", -1, true, false},
        {"btnAdd", "新建", 2, false, false},     {"btnEdit", "编辑", 3, false, false},
        {"btnDel", "删除", 4, false, false},     {"ToolButton1", "", -1, true, false},
        {"btnRefresh", "刷新", 11, false, true}, {"ToolButton5", "", -1, true, true},
        {"btnPrint", "打印", 0, false, true},    {"btnExcel", "导出", 22, false, true},
        {"ToolButton8", "", -1, true, true},     {"btnClose", "关闭", 12, false, true},
    };
    ASSERT_EQ(bar->ButtonCount(), static_cast<int>(std::size(table)));
    QStringList seen;
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(row.Name);
        TToolButton* b = bar->Buttons(static_cast<int>(i));
        ASSERT_EQ(b, Find<TToolButton>(window, row.Name));
        EXPECT_EQ(b->Style() == tbsSeparator, row.Separator);
        // Two states have to agree with the table: what Qt shows on the screen and what the
        // component's own property says.
        EXPECT_EQ(b->isVisible(), row.Shown);
        EXPECT_EQ(b->Visible(), row.Shown);
        if (!row.Separator) {
            EXPECT_EQ(b->Caption(), QString::fromUtf8(row.Caption));
            EXPECT_EQ(b->ImageIndex(), row.Image);
            EXPECT_TRUE(b->AutoSize());
            if (b->isVisible())
                seen << b->Caption();
        }
    }
    EXPECT_EQ(seen, (QStringList{"刷新", "打印", "导出", "关闭"}));
    // Shown buttons lie left to right on the bar.
    EXPECT_LT(Find<TToolButton>(window, "btnRefresh")->x(),
              Find<TToolButton>(window, "btnPrint")->x());
    EXPECT_LT(Find<TToolButton>(window, "btnExcel")->x(),
              Find<TToolButton>(window, "btnClose")->x());
}

TEST_F(ModuleWindowTest, LayoutScalesWithPixelsPerInch) {
    struct {
        int Ppi;
    } cases[] = {{96}, {144}, {120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ppi);
        // Set before the window is made, because the designed sizes are checked right after
        // creation. The first case, 96, is scale 1; the others scale by 1.5 and 1.25.
        Screen->SetPixelsPerInch(c.Ppi);
        // Multiplies before dividing, and integer division drops the fraction: at 120, s(37) is
        // 4440 / 96 = 46. Dividing first would turn 120 / 96 into 1 and lose the scale.
        auto s = [&](int size) {
            return size * c.Ppi / 96;
        };
        TForm* window = NewWindow();
        // The designed size; showing the window fits it into the screen
        // (the test platform's screen may be smaller).
        EXPECT_EQ(window->width(), s(870));
        EXPECT_EQ(window->height(), s(500));
        window->Show();
        // Fitted once more when the frame around it is known.
        const QRect area = window->screen()->availableGeometry();
        // The frame's size may become known only after some events, so the check keeps processing
        // them for up to five seconds instead of looking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(window->frameGeometry()); }, 5000));
        // Lays the children out for the window's present size, so the geometry read below does not
        // depend on an alignment still to come.
        TControl::AlignControls(window);
        const QRect frame = window->frameGeometry();
        // The difference between frame and window is the width of the borders. At 144 the window
        // wants 1305 pixels; on an area 1280 wide that cannot fit, so the frame must fill exactly
        // 1280.
        if (s(870) + frame.width() - window->width() <= area.width())
            EXPECT_EQ(window->width(), s(870));
        else
            EXPECT_EQ(frame.width(), area.width());
        EXPECT_EQ(window->font().pixelSize(), s(12));

        auto* bar = Find<TToolBar>(window, "ToolBar1");
        // Bar and filter panel span the window's real width, which may be less than s(870) after
        // fitting. The panel starts at s(37), where the bar ends.
        EXPECT_EQ(bar->geometry(), QRect(0, 0, window->width(), s(37)));
        auto* filter = Find<TPanel>(window, "Panel2");
        EXPECT_EQ(filter->geometry(), QRect(0, s(37), window->width(), s(37)));
        EXPECT_EQ(filter->BevelOuter(), bvNone);

        auto* books = Find<TlwComboBook>(window, "cb_ztbh");
        EXPECT_EQ(books->parentWidget(), filter);
        // Coordinates are relative to the filter panel. At 144 this is (96, 12, 301, 30): 201 *
        // 1.5 = 301.5 loses its half.
        EXPECT_EQ(books->geometry(), QRect(s(64), s(8), s(201), s(20)));
        EXPECT_EQ(Find<TlwfDateTimePicker>(window, "begindate")->geometry(),
                  QRect(s(341), s(8), s(100), s(20)));
        EXPECT_EQ(Find<TlwfDateTimePicker>(window, "enddate")->geometry(),
                  QRect(s(461), s(8), s(100), s(20)));
        EXPECT_EQ(Find<TlwComboBoxValue>(window, "cbbLX")->geometry(),
                  QRect(s(616), s(8), s(100), s(20)));
        // Left and Top are given at 96 and scaled in the loop; Label3's 285 becomes 356 at 120.
        struct {
            const char* Name;
            const char* Caption;
            int Left, Top;
        } labels[] = {{"Label2", "选择账套", 8, 12},
                      {"Label3", "选择日期", 285, 12},
                      {"Label4", "～", 445, 12},
                      {"lblLX", "类型", 584, 12}};
        for (const auto& l : labels) {
            auto* label = Find<TLabel>(window, l.Name);
            EXPECT_EQ(label->parentWidget(), filter) << l.Name;
            EXPECT_EQ(label->Caption(), QString::fromUtf8(l.Caption));
            EXPECT_EQ(label->pos(), QPoint(s(l.Left), s(l.Top))) << l.Name;
        }

        // The navigation panel stays hidden; its tree is in it.
        auto* nav = Find<TPanel>(window, "Panel1");
        // The window is shown by now, so this can only be false because the panel itself is
        // hidden. Its width is scaled all the same.
        EXPECT_FALSE(nav->isVisible());
        EXPECT_EQ(nav->Width(), s(169));
        EXPECT_EQ(nav->Caption(), QStringLiteral("导航栏"));
        auto* tree = Find<TTreeView>(window, "tvYwlb");
        EXPECT_EQ(tree->parentWidget(), nav);
        EXPECT_EQ(tree->Indent(), s(23));
        EXPECT_TRUE(tree->ReadOnly());
        EXPECT_FALSE(tree->ShowRoot());
        EXPECT_EQ(tree->Images(), Find<TImageList>(window, "ilTreeView"));
        EXPECT_EQ(Find<TLabel>(window, "Label1")->Caption(),
                  QStringLiteral("【风险金计提回补台列表】"));
        // Freed here so that windows of different densities do not live side by side; the entry in
        // FWindows turns null and TearDown skips it.
        window->Free();
    }
}

TEST_F(ModuleWindowTest, SelectionModeMenu) {
    TForm* window = NewWindow();
    auto* single = Find<TMenuItem>(window, "N_SingleSelect");
    auto* multi = Find<TMenuItem>(window, "N_MultiSelect");
    ASSERT_TRUE(single && multi);
    EXPECT_EQ(single->Caption(), QStringLiteral("单选"));
    // Single selection is the starting mode. The settings tests below see this state stored as
    // SelectOption=1.
    EXPECT_TRUE(single->Checked());
    EXPECT_EQ(multi->Caption(), QStringLiteral("多选"));
    EXPECT_FALSE(multi->Checked());
    EXPECT_EQ(multi->Hint(), QStringLiteral("多选模式，支持评量删除、撤销、复核"));
    for (TMenuItem* item : {single, multi}) {
        EXPECT_EQ(item->GroupIndex(), 1);
        EXPECT_TRUE(item->AutoCheck());
        EXPECT_EQ(item->GetParentMenu(), Find<TPopupMenu>(window, "PopupMenu1"));
    }
}

TEST_F(ModuleWindowTest, VerifyEnabledIsAReadOnlyFalseProperty) {
    TForm* window = NewWindow();
    const QVariant value = window->property("VerifyEnabled");
    ASSERT_TRUE(value.isValid());
    EXPECT_EQ(value.typeId(), QMetaType::Bool);
    EXPECT_FALSE(value.toBool());
    // property() would also find a dynamic property set on the object. A valid index proves that
    // the class declares this one; otherwise it would be -1.
    const int index = window->metaObject()->indexOfProperty("VerifyEnabled");
    ASSERT_GE(index, 0);
    EXPECT_FALSE(window->metaObject()->property(index).isWritable());
    EXPECT_FALSE(window->setProperty("VerifyEnabled", true));
    EXPECT_FALSE(window->property("VerifyEnabled").toBool());
}

TEST_F(ModuleWindowTest, ModuleFormInterfaceByItsIdentifier) {
    TForm* window = NewWindow();
    QPointer<TForm> alive(window);
    // Spelled out here, not taken from the header, so a changed identifier in the module makes the
    // lookup fail.
    const QUuid iid(QStringLiteral("{49ABFB68-728E-467A-95FF-FA0C042DD4B4}"));
    auto* intf = static_cast<IModuleForm*>(window->QueryInterface(iid));
    ASSERT_NE(intf, nullptr);
    EXPECT_EQ(intf->QueryValue(), 0);

    void* again = nullptr;
    EXPECT_EQ(intf->QueryInterface(iid, &again), LW_S_OK);
    EXPECT_EQ(again, intf);
    // Starts as a non-null value, so the null seen afterwards proves that the refused call cleared
    // it.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(intf->QueryInterface(QUuid::createUuid(), &other), LW_E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(window->QueryInterface(QUuid::createUuid()), nullptr);

    // References count nothing: releasing never frees the window.
    intf->_AddRef();
    // One reference was added and three are released. A counted object would have been destroyed
    // on the way; this window must outlive it.
    for (int i = 0; i < 3; ++i)
        intf->_Release();
    intf->Reload();
    // Gives posted events their turn, so that work queued by the calls above can still show its
    // effect before the window is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_EQ(intf->QueryValue(), 0);
    EXPECT_EQ(window->FindComponent(QStringLiteral("cb_ztbh")) != nullptr, true);
}

TEST_F(ModuleWindowTest, MessageChoosesTheAccountSet) {
    TForm* window = NewWindow();
    auto* books = Find<TlwComboBook>(window, "cb_ztbh");
    ASSERT_NE(books, nullptr);
    EXPECT_EQ(books->SelectedBooks(), QString());

    // The steps build on each other. With WParam 9999, LParam is the account set to choose; 0 and
    // 9998 leave the choice alone, so 7 survives two steps. The host lists 1, 3 and 7, so 12 and
    // -3 clear the choice, and the last step leaves 1.
    struct {
        WPARAM WParam;
        LPARAM LParam;
        const char* Expected;
    } steps[] = {
        {9999, 7, "7"}, {0, 3, "7"},    {9998, 1, "7"}, {9999, 3, "3"},
        {9999, 12, ""}, {9999, -3, ""}, {9999, 1, "1"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.WParam << "/" << step.LParam);
        window->Perform(WM_MODULECOMMAND, step.WParam, step.LParam);
        EXPECT_EQ(books->SelectedBooks(), QString::fromLatin1(step.Expected));
    }
    // Another message number is not the module command.
    window->Perform(WM_MODULECOMMAND + 1, 9999, 7);
    // The message asked for 7, which differs from the 1 left by the last step, so handling it
    // would show.
    EXPECT_EQ(books->SelectedBooks(), QStringLiteral("1"));
}

// Comparing the whole file checks more than the new values: comments, other sections and line ends
// must come through unchanged, and the added keys must stand at the end of the module's section,
// before the blank line.
TEST_F(ModuleWindowTest, DestroyingStoresSelectOptionInTheHostsSection) {
    // Starts from 0 because the new window is in single selection and stores 1, which makes the
    // write visible.
    const QByteArray before = Gbk(SettingsText("0"));
    WriteFile(FSettings, before);

    TForm* window = NewWindow();
    // The handle exists only after creation, so the host starts to answer for this window now, in
    // time for the store on Free.
    FHost->Know(window);
    {
        // This host has no business service: the query's failure box closes.
        ModalDialogWatcher watcher;
        window->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, 3);
        window->Show();
    }
    // The list's column widths (at 96 dpi) and its sort (none) as well.
    QStringList widths;
    auto* grid = dynamic_cast<TDBGridEh*>(window->findChild<TDBGridEh*>());
    ASSERT_NE(grid, nullptr);
    // Read before Free, since the grid goes with the window. Widths are converted back to 96: a
    // column 120 pixels wide at 144 is expected as 80.
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        widths << QStringLiteral("%1=%2")
                      .arg(grid->Columns()->Items(i)->FieldName())
                      .arg(grid->Columns()->Items(i)->Width() * 96 / Screen->PixelsPerInch());
    window->Free();
    // The chosen account sets go beside the selection mode.
    EXPECT_EQ(
        ReadFile(FSettings),
        Gbk(SettingsText("1", QStringLiteral("3"),
                         QStringLiteral("ColumnWidths=%1\r\nSort=\r\n").arg(widths.join(u',')))));
}

// The chosen account sets are read back by the module itself when the
// window is made, from the section the host names beside "SelectOption";
// a host that names none (a script's run) gets none, and numbers the user
// does not see are dropped.
TEST_F(ModuleWindowTest, CreatingChoosesTheStoredAccountSetsWhereTheHostNamesASection) {
    // Stored order is not kept: "7,1" comes back as "1,7". In "1,12" the 12 is dropped because the
    // host does not list it, and "x" is no number, so nothing is chosen.
    struct {
        const char* Stored;
        bool HostKnows;
        const char* Chosen;
    } cases[] = {
        {"3", true, "3"}, {"7,1", true, "1,7"}, {"1,12", true, "1"},
        {"3", false, ""}, {"", true, ""},       {"x", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Stored << (c.HostKnows ? " known" : " unknown"));
        // An empty Stored makes an empty but not null string, so the file still gets a
        // SelectedBooks line, only without a value.
        const QByteArray settings = Gbk(SettingsText("1", QString::fromLatin1(c.Stored)));
        WriteFile(FSettings, settings);
        // The module asks for its section while the window is being made, when the test has no
        // handle yet to pass to Know.
        if (c.HostKnows)
            FHost->KnowEveryWindow();
        else
            FHost->Know(nullptr);
        TForm* window = NewWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Find<TlwComboBook>(window, "cb_ztbh")->SelectedBooks(),
                  QString::fromLatin1(c.Chosen));
        // Reading changed nothing in the file.
        EXPECT_EQ(ReadFile(FSettings), settings);
        // Know also switches off KnowEveryWindow, so the windows kept until TearDown find no
        // section when they are freed.
        FHost->Know(nullptr);
    }
}

TEST_F(ModuleWindowTest, DestroyingAddsSelectOptionWhenMissing) {
    const QByteArray before = Gbk(QStringLiteral("; 主机设置\r\n[系统]\r\n用户=张三\r\n"));
    WriteFile(FSettings, before);
    TForm* window = NewWindow();
    FHost->Know(window);
    window->Free();
    const QByteArray after = ReadFile(FSettings);
    // The old text must remain as an untouched prefix, with the new section after it. The next
    // check uses contains, since further keys may follow SelectOption.
    EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
    EXPECT_TRUE(after.contains(Gbk(QStringLiteral("[风险金台账]\r\nSelectOption=1\r\n"))))
        << after.toStdString();
}

TEST_F(ModuleWindowTest, UnknownWindowWritesNothing) {
    // The stored 0 differs from the 1 this window would write, so an unwanted write changes the
    // file.
    const QByteArray before = Gbk(SettingsText("0"));
    WriteFile(FSettings, before);
    TForm* window = NewWindow();
    // Handle 0 makes the host answer false for every window, so the module gets no section name to
    // store under.
    FHost->Know(nullptr);
    window->Free();
    EXPECT_EQ(ReadFile(FSettings), before);
}
