// Column specifications, ColumnByField and the LookField text.

#include <gtest/gtest.h>

#include "ListFrameFixture.h"

namespace {

struct SpecCase {
    const char* spec;
    int dpi;
    // Expected afterwards.
    int width;
    const char* title;
    TAlignment align;
    bool wordWrap, checkboxes, autoFit;
    int index;
    // Start with word wrap, check boxes and automatic width on and the cells
    // right-aligned (to see what a specification leaves as it was).
    bool presetOn = false;
};

// The column under test is "T", the last of four; it starts 64 wide with the
// title "T" (its field name), left-aligned, the flags off.
const SpecCase kSpecCases[] = {
    // The module's own specifications.
    {"width=80;title=金额;align=right", 96, 80, "金额", taRightJustify, false, false, false, 3},
    {"width=80;title=金额;align=right", 120, 100, "金额", taRightJustify, false, false, false, 3},
    {"Width=30;Title=选择;Checkbox=true;Index=0", 96, 30, "选择", taLeftJustify, false, true, false,
     0},
    {"Width=30;Title=选择;Checkbox=true;Index=0", 120, 37, "选择", taLeftJustify, false, true,
     false, 0},
    {"width=80;title=类型;align=center", 96, 80, "类型", taCenter, false, false, false, 3},
    {"Width=60;Title=修改人", 120, 75, "修改人", taLeftJustify, false, false, false, 3},
    {"Width=30;Title=状态;align=left;Index=1", 96, 30, "状态", taLeftJustify, true, true, true, 1,
     true},
    // Upper-casing changes a to z only.
    {"title=amount", 96, 64, "AMOUNT", taLeftJustify, false, false, false, 3},
    {"title=straße;width=10", 96, 10, "STRAßE", taLeftJustify, false, false, false, 3},
    // The separator: "," without a ";", and commas inside values with one.
    {"width=70,title=net", 96, 70, "NET", taLeftJustify, false, false, false, 3},
    {"title=a,b;width=50", 96, 50, "A,B", taLeftJustify, false, false, false, 3},
    // A blank ends an item unless the whole item is quoted.
    {"title=net value;align=right", 96, 64, "NET", taRightJustify, false, false, false, 3},
    {"width=70,title=net value", 96, 70, "NET", taLeftJustify, false, false, false, 3},
    {"\"title=net value\";align=right", 96, 64, "NET VALUE", taRightJustify, false, false, false,
     3},
    {"width= 90", 96, 64, "T", taLeftJustify, false, false, false, 3},
    {"\"width= 90 \"", 96, 90, "T", taLeftJustify, false, false, false, 3},
    {"width =80", 96, 64, "T", taLeftJustify, false, false, false, 3},
    // Alignment words: LEFT, then RIGHT, then CENTER; anything else keeps it.
    {"align=rightleft", 96, 64, "T", taLeftJustify, true, true, true, 3, true},
    {"alignment=xcenterx", 96, 64, "T", taCenter, false, false, false, 3},
    {"align=middle", 96, 64, "T", taRightJustify, true, true, true, 3, true},
    // INDEX outside 0..count-1 or not a number leaves the column.
    {"index=4", 96, 64, "T", taLeftJustify, false, false, false, 3},
    {"index=-1", 96, 64, "T", taLeftJustify, false, false, false, 3},
    {"index=two", 96, 64, "T", taLeftJustify, false, false, false, 3},
    {"index=1", 96, 64, "T", taLeftJustify, false, false, false, 1},
    // A width that is no number keeps the width, scaled by the screen.
    {"width=wide", 96, 64, "T", taLeftJustify, false, false, false, 3},
    {"width=wide", 120, 80, "T", taLeftJustify, false, false, false, 3},
    {"width=;title=", 120, 64, "T", taLeftJustify, false, false, false, 3},
    {"width=30", 144, 45, "T", taLeftJustify, false, false, false, 3},
    // Booleans: TRUE/FALSE in any case or a number; anything else keeps.
    {"wordwrap=true;checkbox=1;autowidth=True", 96, 64, "T", taLeftJustify, true, true, true, 3},
    {"wordwrap=false;checkboxs=0;autowidth=FALSE", 96, 64, "T", taRightJustify, false, false, false,
     3, true},
    {"wordwrap=yes;checkbox=maybe;autowidth=2", 96, 64, "T", taRightJustify, true, true, true, 3,
     true},
    {"wordwrap=no;checkbox=-1", 96, 64, "T", taLeftJustify, false, true, false, 3},
    // Unknown keys, items without "=", empty values and empty texts.
    {"foo=1;width;=5;title=a=b", 96, 64, "A=B", taLeftJustify, false, false, false, 3},
    {"width=80;title=x;", 96, 80, "X", taLeftJustify, false, false, false, 3},
    {"", 120, 64, "T", taLeftJustify, false, false, false, 3},
};

TEST(ColumnSpec, RulesAsATable) {
    for (const SpecCase& c : kSpecCases) {
        SCOPED_TRACE(testing::Message() << c.spec << " at " << c.dpi << " dpi");
        FrameHost host;
        auto* f = host.Add<TBaseListFrame>(alClient);
        for (const char* name : {"A", "B", "C"})
            f->ColumnByField(QLatin1String(name), true);
        TColumnEh* t = f->ColumnByField(QStringLiteral("T"), true);
        if (c.presetOn) {
            t->SetWordWrap(true);
            t->SetCheckboxes(true);
            t->SetAutoFitColWidth(true);
            t->SetAlignment(taRightJustify);
        }
        DpiScope dpi(c.dpi);
        f->ApplyColumnSpec(t, QString::fromUtf8(c.spec));
        EXPECT_EQ(t->Width(), c.width);
        EXPECT_EQ(t->Title()->Caption(), QString::fromUtf8(c.title));
        EXPECT_EQ(t->Alignment(), c.align);
        EXPECT_EQ(t->WordWrap(), c.wordWrap);
        EXPECT_EQ(t->Checkboxes(), c.checkboxes);
        EXPECT_EQ(t->AutoFitColWidth(), c.autoFit);
        EXPECT_EQ(t->Index(), c.index);
        EXPECT_EQ(t->Title()->Alignment(), taCenter) << "the title's alignment is not touched";
        EXPECT_EQ(f->DBGridEh1->Columns()->Count(), 4);
    }
}

TEST(ColumnSpec, LaterSpecificationsChangeOnlyTheirKeys) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    TColumnEh* c = f->ColumnByField(QStringLiteral("en_je"), true);
    f->ApplyColumnSpec(c, QStringLiteral("width=80;title=金额;align=right;wordwrap=true"));
    f->ApplyColumnSpec(c, QStringLiteral("title=合计"));
    EXPECT_EQ(c->Width(), 80);
    EXPECT_EQ(c->Title()->Caption(), QStringLiteral("合计"));
    EXPECT_EQ(c->Alignment(), taRightJustify);
    EXPECT_TRUE(c->WordWrap());
    // No column: nothing happens.
    f->ApplyColumnSpec(nullptr, QStringLiteral("width=10"));
}

TEST(ColumnByField, FindsIgnoringCaseAndCreatesAtTheEnd) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    EXPECT_EQ(f->ColumnByField(QStringLiteral("L_ZTBH"), false), nullptr);
    EXPECT_EQ(f->DBGridEh1->Columns()->Count(), 0);

    TColumnEh* a = f->ColumnByField(QStringLiteral("l_ztbh"), true);
    TColumnEh* b = f->ColumnByField(QStringLiteral("d_rq"), true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FieldName(), QStringLiteral("l_ztbh"));
    EXPECT_EQ(a->Title()->Alignment(), taCenter);
    EXPECT_EQ(b->Index(), 1);

    EXPECT_EQ(f->ColumnByField(QStringLiteral("L_ZTBH"), true), a);
    EXPECT_EQ(f->ColumnByField(QStringLiteral("D_rq"), false), b);
    EXPECT_EQ(f->DBGridEh1->Columns()->Count(), 2) << "found, not created";
}

struct LookCase {
    const char* text;
    const char* stored;
    std::vector<const char*> keys;
};

TEST(LookField, NormalisedTextAndKeyList) {
    const LookCase cases[] = {
        {"L_ZTBH,D_RQ,L_TZLB", "L_ZTBH,D_RQ,L_TZLB", {"L_ZTBH", "D_RQ", "L_TZLB"}},
        {"L_ZTBH;D_RQ|L_TZLB", "L_ZTBH,D_RQ,L_TZLB", {"L_ZTBH", "D_RQ", "L_TZLB"}},
        {"|a;b|", "a,b", {"a", "b"}},
        // One leading and one trailing separator go.
        {",,a,,", ",a,", {"", "a", ""}},
        // Blanks around separators split as separators do and stay stored.
        {"  a , b  ", "a , b", {"a", "b"}},
        {"a b", "a b", {"a", "b"}},
        {"\"my key\",b", "\"my key\",b", {"my key", "b"}},
        {"ID", "ID", {"ID"}},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.text);
        FrameHost host;
        auto* f = host.Add<TBaseListFrame>(alClient);
        f->SetLookField(QStringLiteral("old1,old2"));
        f->SetLookField(QString::fromUtf8(c.text));
        EXPECT_EQ(f->LookField(), QString::fromUtf8(c.stored));
        QStringList expected;
        for (const char* k : c.keys)
            expected << QString::fromUtf8(k);
        EXPECT_EQ(f->KeyFields().ToStringList(), expected);
    }
}

TEST(LookField, EmptyTextsKeepTheKeyList) {
    FrameHost host;
    auto* f = host.Add<TBaseListFrame>(alClient);
    f->SetLookField(QStringLiteral("A,B"));
    f->SetLookField(QStringLiteral("A,B"));
    EXPECT_EQ(f->KeyFields().ToStringList(), (QStringList{"A", "B"}));

    f->SetLookField(QString());
    EXPECT_TRUE(f->LookField().isEmpty());
    EXPECT_EQ(f->KeyFields().ToStringList(), (QStringList{"A", "B"}));

    // Texts that normalise to nothing act as the empty text.
    for (const char* text : {",", "   ", ";;", "|"}) {
        SCOPED_TRACE(text);
        f->SetLookField(QStringLiteral("C"));
        f->SetLookField(QLatin1String(text));
        EXPECT_TRUE(f->LookField().isEmpty());
        EXPECT_EQ(f->KeyFields().ToStringList(), QStringList{"C"});
    }
    // Case matters for "the same text".
    f->SetLookField(QStringLiteral("id"));
    f->SetLookField(QStringLiteral("ID"));
    EXPECT_EQ(f->LookField(), QStringLiteral("ID"));
    EXPECT_EQ(f->KeyFields().ToStringList(), QStringList{"ID"});
}

} // namespace
