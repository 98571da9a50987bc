/*
 * Checks the Variant type from construction through conversion, comparison and arrays to its
 * exchange with QVariant. Most tests run a table of values through one conversion, with an empty
 * optional marking the inputs that must throw EVariantError. A rule that runs through them is that
 * Empty converts like zero or an empty text, while Null refuses conversion and equals only Null.
 * Because == ignores differences of numeric type, tests that care about the kind compare VarType
 * as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <type_traits>

#include "rtl/SysUtils.h"
#include "rtl/Variants.h"

namespace {

// Pointers convert to bool in C++, so a Boolean constructor without a guard would turn a stray
// pointer into True. Text pointers have to stay accepted.
static_assert(!std::is_constructible_v<Variant, int*>, "a pointer is no Boolean");
static_assert(!std::is_constructible_v<Variant, const void*>, "a pointer is no Boolean");
static_assert(!std::is_constructible_v<Variant, std::nullptr_t>, "nullptr is no Boolean");
static_assert(std::is_constructible_v<Variant, const char*>);

Currency Cur(double v) {
    return Currency::FromDouble(v);
}

Variant Day(int y, int m, int d) {
    return Variant::FromDate(EncodeDate(y, m, d));
}

// For failure messages.
std::string Show(const Variant& v) {
    // Empty and Null are caught before AsString, which gives no visible text for the first and
    // throws for the second.
    if (VarIsEmpty(v))
        return "Empty";
    if (VarIsNull(v))
        return "Null";
    if (!VarIsArray(v))
        return v.AsString().toStdString();
    // Elements are shown recursively from the low bound on, so VarArrayOf({1, "a"}) becomes [1,a]
    // whatever index it starts at.
    std::string text = "[";
    for (int i = v.LowBound(); i <= v.HighBound(); ++i)
        text += (i > v.LowBound() ? "," : "") + Show(v[i]);
    return text + "]";
}

// The C++ type of the argument decides the tag, not the size of the value: 5 is varInteger as an
// int and varInt64 as a qint64. An array's tag is the array flag combined with its element type.
TEST(Variant, KindsAndTypeCodes) {
    const struct {
        Variant v;
        TVarType type;
    } cases[] = {
        {Variant(), varEmpty},
        {Unassigned(), varEmpty},
        {Null(), varNull},
        {Variant(true), varBoolean},
        {Variant(5), varInteger},
        {Variant(static_cast<qint64>(5)), varInt64},
        {Variant(1.5), varDouble},
        {Variant(Cur(1.5)), varCurrency},
        {Variant::FromDate(1.0), varDate},
        {Variant("选择"), varString},
        {Variant(QStringLiteral("x")), varString},
        {VarArrayCreate(0, 1), varArray | varVariant},
        {VarAsType(Variant(3), varSmallint), varSmallint},
        {VarAsType(Variant(3), varOleStr), varOleStr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarType(c.v), c.type) << c.type;
    EXPECT_EQ(varArray, 0x2000);
    EXPECT_TRUE(VarIsNull(Null()));
    EXPECT_FALSE(VarIsNull(Variant()));
    EXPECT_TRUE(VarIsEmpty(Variant()));
    EXPECT_FALSE(VarIsEmpty(Null()));
    EXPECT_TRUE(VarIsArray(VarArrayOf({1})));
    EXPECT_TRUE(VarIsStr(VarAsType(Variant(1), varUString)));
    EXPECT_TRUE(VarIsNumeric(Variant(Cur(2))));
    // A Boolean is not numeric in this sense, even though it converts to -1 or 0.
    EXPECT_FALSE(VarIsNumeric(Variant(true)));
    EXPECT_EQ(Variant("选择").AsString(), QStringLiteral("选择"));
}

// True is -1. Fractions are rounded with halves to even, for doubles, Currency and number texts
// alike, so 2.5 gives 2 and 3.5 gives 4. A date is rounded as a number too: 45292.75 becomes
// 45293, the following day.
TEST(Variant, IntegerConversions) {
    const struct {
        Variant v;
        std::optional<qint64> expected; // none: EVariantError
    } cases[] = {
        {Variant(), 0},
        {Variant(true), -1},
        {Variant(false), 0},
        {Variant(42), 42},
        {Variant(2.5), 2}, // halves to even
        {Variant(3.5), 4},
        {Variant(-2.5), -2},
        {Variant(Cur(1.5)), 2},
        {Variant(Cur(-0.5)), 0},
        {Variant(Cur(-1.5)), -2},
        {Variant("17"), 17},
        {Variant(" -17 "), -17},
        {Variant("2.5"), 2},
        {Variant::FromDate(45292.75), 45293},
        {Null(), std::nullopt},
        {Variant("abc"), std::nullopt},
        {Variant(""), std::nullopt},
        {Variant("12abc"), std::nullopt},
        {VarArrayOf({1}), std::nullopt},
        {Variant(1e30), std::nullopt},
    };
    for (const auto& c : cases) {
        // AsInt64 must throw for texts that are only partly a number, for arrays and for 1e30,
        // which no 64-bit integer can hold.
        if (c.expected)
            EXPECT_EQ(c.v.AsInt64(), *c.expected) << Show(c.v);
        else
            EXPECT_THROW(c.v.AsInt64(), EVariantError);
    }
    EXPECT_EQ(Variant(static_cast<qint64>(1) << 40).AsInt64(), qint64(1) << 40);
    // The low 32 bits of 2^40 are all zero, so cutting the value down to int would silently give
    // 0; the range check turns that into an error.
    EXPECT_THROW(Variant(static_cast<qint64>(1) << 40).AsInteger(), EVariantError);
    try {
        Null().AsInteger();
        FAIL();
    } catch (const EVariantError& e) {
        // The message names both types, here the source kind and the requested one.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Could not convert variant of type (Null) into type (Integer)"));
    }
    try {
        Variant("abc").AsInteger();
        FAIL();
    } catch (const EVariantError& e) {
        // For a text that cannot be converted, the message quotes the text itself.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"abc\""))) << e.what();
    }
}

// Currency is an integer count of ten-thousandths, so FromScaled(-1) reads -0.0001, and zeros at
// the end are dropped. A date shows its time only if it has one.
TEST(Variant, TextConversions) {
    const struct {
        Variant v;
        std::optional<QString> expected;
    } cases[] = {
        {Variant(), QString()},
        {Variant(42), QStringLiteral("42")},
        {Variant(static_cast<qint64>(-9000000000)), QStringLiteral("-9000000000")},
        {Variant(0.1), QStringLiteral("0.1")},
        {Variant(1e20), QStringLiteral("1E20")},
        {Variant(-1.25), QStringLiteral("-1.25")},
        {Variant(Cur(12.5)), QStringLiteral("12.5")},
        {Variant(Currency::FromScaled(-1)), QStringLiteral("-0.0001")},
        {Variant(Currency::FromInt(3)), QStringLiteral("3")},
        {Variant(true), QStringLiteral("True")},
        {Variant(false), QStringLiteral("False")},
        {Day(2024, 1, 31), QStringLiteral("2024-01-31")},
        {Variant::FromDate(EncodeDateTime(2024, 1, 31, 13, 45, 0)),
         QStringLiteral("2024-01-31 13:45:00")},
        {Variant("text"), QStringLiteral("text")},
        {Null(), std::nullopt},
        {VarArrayOf({1}), std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected)
            EXPECT_EQ(c.v.AsString(), *c.expected);
        else
            EXPECT_THROW(c.v.AsString(), EVariantError);
    }
    // VarToStr gives an empty text for Null, where AsString throws; VarToStrDef lets the caller
    // choose that text.
    EXPECT_EQ(VarToStr(Null()), QString());
    EXPECT_EQ(VarToStr(Variant()), QString());
    EXPECT_EQ(VarToStr(Variant(7)), QStringLiteral("7"));
    EXPECT_EQ(VarToStrDef(Null(), QStringLiteral("-")), QStringLiteral("-"));
}

TEST(Variant, OtherConversions) {
    EXPECT_DOUBLE_EQ(Variant("1.5").AsDouble(), 1.5);
    EXPECT_DOUBLE_EQ(Variant(" 2e3 ").AsDouble(), 2000);
    EXPECT_DOUBLE_EQ(Variant(Cur(0.25)).AsDouble(), 0.25);
    EXPECT_DOUBLE_EQ(Variant().AsDouble(), 0);
    EXPECT_THROW(Variant("1,5").AsDouble(), EVariantError);
    // Only ordinary numbers count as number texts; the word for infinity is refused.
    EXPECT_THROW(Variant("inf").AsDouble(), EVariantError);
    EXPECT_THROW(Null().AsDouble(), EVariantError);

    // A number is true when it is not zero, without rounding first, so 0.5 is true. A text may be
    // one of the two words in any case or a number; other words throw.
    const struct {
        Variant v;
        std::optional<bool> expected;
    } booleans[] = {
        {Variant("TRUE"), true}, {Variant("false"), false},
        {Variant("0"), false},   {Variant("2"), true},
        {Variant(0), false},     {Variant(0.5), true},
        {Variant(), false},      {Variant("yes"), std::nullopt},
        {Null(), std::nullopt},
    };
    for (const auto& c : booleans) {
        if (c.expected)
            EXPECT_EQ(c.v.AsBoolean(), *c.expected) << Show(c.v);
        else
            EXPECT_THROW(c.v.AsBoolean(), EVariantError);
    }

    EXPECT_EQ(Variant("2024-01-31").AsDate(), EncodeDate(2024, 1, 31));
    EXPECT_EQ(Variant("2024-01-31T12:00:00").AsDate(), EncodeDate(2024, 1, 31) + 0.5);
    // A number is taken as the day count itself.
    EXPECT_EQ(Variant(45292).AsDate(), 45292);
    EXPECT_THROW(Variant("31.01.2024").AsDate(), EVariantError);
    EXPECT_THROW(Null().AsDate(), EVariantError);

    // The text is scaled by 10000 and rounded: 12.34567 gives 123456.7 and so 123457. At exact
    // halves the even neighbour wins, so 0.5 units become 0 and 1.5 units become 2.
    EXPECT_EQ(Variant("12.34567").AsCurrency().Value, 123457);
    EXPECT_EQ(Variant("0.00005").AsCurrency().Value, 0) << "half to even";
    EXPECT_EQ(Variant("0.00015").AsCurrency().Value, 2);
    EXPECT_EQ(Variant("-1.5").AsCurrency().Value, -15000);
    // All 16 digits must arrive unchanged in the scaled integer.
    EXPECT_EQ(Variant("123456789012.3456").AsCurrency().Value, 1234567890123456);
    EXPECT_EQ(Variant(7).AsCurrency().Value, 70000);
    EXPECT_THROW(Variant("x").AsCurrency(), EVariantError);

    EXPECT_EQ(VarAsType(Variant("12"), varInteger), Variant(12));
    // The comparison above would also hold for the text "12", so the new type is checked
    // separately.
    EXPECT_EQ(VarType(VarAsType(Variant("12"), varInteger)), varInteger);
    EXPECT_EQ(VarAsType(Variant(1.5), varString).AsString(), QStringLiteral("1.5"));
    // 70000 is above 32767, the highest Smallint, and must not wrap.
    EXPECT_THROW(VarAsType(Variant(70000), varSmallint), EVariantError);
    EXPECT_THROW(VarAsType(Null(), varInteger), EVariantError);
    // Converting to varNull discards the value, while Null converts to no integer.
    EXPECT_TRUE(VarIsNull(VarAsType(Variant(1), varNull)));
}

// Numbers compare by value across types, and a number text compared with a number counts as that
// number, while two texts compare exactly, case included. True counts as -1, so it equals -1 but
// not 1. Arrays need the same bounds: 1 to 1 and 0 to 0 differ although both hold one Empty
// element.
TEST(Variant, Equality) {
    const struct {
        Variant a, b;
        bool equal;
    } cases[] = {
        {Null(), Null(), true},
        {Variant(), Variant(), true},
        {Null(), Variant(), false},
        {Null(), Variant(0), false},
        {Variant(), Variant(0), false},
        {Variant(), Variant(""), false},
        {Null(), Variant(""), false},
        {Variant(1), Variant(1.0), true},
        {Variant(2), Variant(static_cast<qint64>(2)), true},
        {Variant(1), Variant(Currency::FromInt(1)), true},
        {Variant(Cur(1.5)), Variant(1.5), true},
        {Variant(Cur(1.5)), Variant(1), false},
        {Variant(Cur(1.5)), Variant(2), false},
        {Variant(1.1), Variant(1.2), false},
        {Variant("1"), Variant(1), true},
        {Variant(" 1.0 "), Variant(1), true},
        {Variant("abc"), Variant(1), false},
        {Variant("abc"), Variant("abc"), true},
        {Variant("abc"), Variant("ABC"), false},
        {Variant("选择"), Variant("选择"), true},
        {Variant(true), Variant(true), true},
        {Variant(true), Variant(false), false},
        {Variant(true), Variant(-1), true},
        {Variant(true), Variant(1), false},
        {Variant(true), Variant("True"), true},
        {Variant(false), Variant("0"), true},
        {Day(2024, 1, 31), Variant(EncodeDate(2024, 1, 31)), true},
        {Day(2024, 1, 31), Variant("2024-01-31"), true},
        {Day(2024, 1, 31), Variant("2024-02-01"), false},
        {VarArrayOf({1, "a"}), VarArrayOf({1, "a"}), true},
        {VarArrayOf({1, "a"}), VarArrayOf({1, "b"}), false},
        {VarArrayOf({1}), VarArrayOf({1, 2}), false},
        {VarArrayOf({Null(), 2}), VarArrayOf({Null(), 2}), true},
        {VarArrayOf({1}), Variant(1), false},
        {VarArrayCreate(1, 1), VarArrayCreate(0, 0), false},
    };
    for (const auto& c : cases) {
        const std::string what = Show(c.a) + " vs " + Show(c.b);
        EXPECT_EQ(c.a == c.b, c.equal) << what;
        // Equality must not depend on which side holds the text or the number.
        EXPECT_EQ(c.b == c.a, c.equal) << what << " (swapped)";
        EXPECT_EQ(c.a != c.b, !c.equal);
        // VarCompare has to return 0 for exactly the pairs that are equal, or sorting would treat
        // different values as the same key.
        EXPECT_EQ(VarCompare(c.a, c.b) == 0, c.equal) << what << ": ordering agrees";
        EXPECT_EQ(VarCompareValue(c.a, c.b) == vrEqual, c.equal) << what;
    }
}

TEST(Variant, SameValueTextIgnoresCaseOfTexts) {
    EXPECT_TRUE(VarSameValueText(Variant("Abc"), Variant("aBC")));
    EXPECT_TRUE(VarSameValueText(Variant("Ä"), Variant("ä")));
    EXPECT_FALSE(VarSameValueText(Variant("abc"), Variant("abd")));
    // The rule reaches into arrays: texts match without regard to case, and 1 matches 1.0 by
    // value.
    EXPECT_TRUE(VarSameValueText(VarArrayOf({"A", 1}), VarArrayOf({"a", 1.0})));
    EXPECT_FALSE(VarSameValueText(VarArrayOf({"A", 1}), VarArrayOf({"a", 2})));
    EXPECT_TRUE(VarSameValueText(Variant(1), Variant("1")));
    EXPECT_TRUE(VarSameValueText(Null(), Null()));
    EXPECT_FALSE(VarSameValueText(Null(), Variant("")));
}

// The order runs Empty, Null, numbers, texts, arrays. True stands between -3 and 0 because it
// counts as -1. Arrays compare element by element, and a shorter one comes before its own
// continuation, so [1] < [1,0] < [2].
TEST(Variant, OrderingForSorting) {
    const QList<Variant> ordered = {
        Variant(),         Null(),         Variant(-3),     Variant(true),      Variant(0),
        Variant(Cur(0.5)), Variant(1),     Variant(1.5),    Variant(2),         Variant(2.25),
        Variant("abc"),    Variant("abd"), VarArrayOf({1}), VarArrayOf({1, 0}), VarArrayOf({2})};
    QList<Variant> shuffled = ordered;
    std::reverse(shuffled.begin(), shuffled.end());
    // The swap breaks the exact reversal, so the input is not merely the sorted list backwards.
    std::swap(shuffled[3], shuffled[9]);
    std::stable_sort(shuffled.begin(), shuffled.end());
    ASSERT_EQ(shuffled.size(), ordered.size());
    // No two entries of the list are equal, so == at each position proves the complete order.
    for (qsizetype i = 0; i < ordered.size(); ++i)
        EXPECT_TRUE(shuffled[i] == ordered[i]) << i << ": " << Show(shuffled[i]);

    EXPECT_LT(Variant("10"), Variant(11)) << "a number text compares as a number";
    EXPECT_GT(Variant("9"), Variant(-1));
    EXPECT_EQ(VarCompareValue(Variant(1), Variant(2)), vrLessThan);
    EXPECT_EQ(VarCompareValue(Variant(2.5), Variant(Cur(2))), vrGreaterThan);
    // VarCompareValue reports pairs without a natural order as vrNotEqual, whereas the ordering
    // used for sorting still has to place them.
    EXPECT_EQ(VarCompareValue(Null(), Variant(1)), vrNotEqual);
    EXPECT_EQ(VarCompareValue(Variant("abc"), Variant(1)), vrNotEqual);
    EXPECT_EQ(VarCompareValue(Null(), Null()), vrEqual);
    // Doubles near 2^62 lie at least 512 apart, so converting 2^62 + 1 to double would lose the 1
    // and make both sides equal.
    const qint64 big = (qint64(1) << 62) + 1;
    EXPECT_LT(Variant(static_cast<double>(qint64(1) << 62)), Variant(big))
        << "large integers compare exactly against doubles";
}

// The bounds are inclusive, so 1 to 3 means three elements, which start out Empty. Indexing a
// changeable array gives access to the element itself, so assigning to a[1] changes the array.
TEST(Variant, ArraysHaveBoundsAndCopyOnWrite) {
    Variant a = VarArrayCreate(1, 3);
    EXPECT_EQ(VarArrayDimCount(a), 1);
    EXPECT_EQ(VarArrayLowBound(a), 1);
    EXPECT_EQ(VarArrayHighBound(a), 3);
    EXPECT_TRUE(VarIsEmpty(a[2]));
    a[1] = Variant("key");
    VarArrayPut(a, Variant(7), 3);
    EXPECT_EQ(VarArrayGet(a, 1), Variant("key"));
    EXPECT_EQ(a[3].AsInteger(), 7);
    // Indexes outside the bounds throw, and so does asking for a second dimension or using array
    // functions on a single value.
    EXPECT_THROW(a[0], EVariantError);
    EXPECT_THROW(a[4], EVariantError);
    EXPECT_THROW(VarArrayHighBound(a, 2), EVariantError);
    EXPECT_THROW(VarArrayLowBound(Variant(1)), EVariantError);
    EXPECT_THROW(Variant(1)[0], EVariantError);

    const Variant copy = a;
    // The copy was taken before this change and must not see it, so the elements have to be
    // separated before writing.
    a.SetElement(1, Variant("changed"));
    EXPECT_EQ(copy[1], Variant("key")) << "a copy keeps its elements";
    EXPECT_EQ(a[1], Variant("changed"));
    // The argument may refer to an element of the array being changed, so its value has to survive
    // any separation or overwriting of the storage.
    a.SetElement(2, a[1]); // an element of the same array
    EXPECT_EQ(a[2], Variant("changed"));

    const Variant keys = VarArrayOf({Variant(1), Variant("a"), Null()});
    EXPECT_EQ(VarArrayLowBound(keys), 0);
    EXPECT_EQ(VarArrayHighBound(keys), 2);
    EXPECT_TRUE(VarIsNull(keys[2]));

    // A high bound one below the low bound means an empty array; anything lower is an error.
    const Variant none = VarArrayCreate(0, -1);
    EXPECT_EQ(none.ElementCount(), 0);
    EXPECT_THROW(VarArrayCreate(0, -2), EVariantError);
    // Elements of a typed array start as zero of that type rather than Empty.
    const Variant ints = VarArrayCreate(0, 1, varInteger);
    EXPECT_EQ(VarType(ints), varArray | varInteger);
    EXPECT_EQ(VarType(ints[0]), varInteger);
    EXPECT_EQ(ints[0].AsInteger(), 0);
}

TEST(Variant, QVariantBridgeRoundTrips) {
    const Variant values[] = {Variant(),
                              Null(),
                              Variant(true),
                              Variant(42),
                              Variant(static_cast<qint64>(1) << 40),
                              Variant(2.5),
                              Variant("选择"),
                              Variant::FromDate(EncodeDateTime(2024, 1, 31, 8, 30, 0)),
                              VarArrayOf({1, "a", Null()})};
    for (const Variant& v : values) {
        const Variant back = QVariantToVar(VarToQVariant(v));
        // The type is compared too, since == alone would accept an integer that came back as a
        // double.
        EXPECT_EQ(VarType(back), VarType(v)) << Show(v);
        EXPECT_TRUE(back == v) << Show(v);
    }
    // Empty corresponds to an invalid QVariant. Null needs a different form, or the two could not
    // be told apart on the way back.
    EXPECT_FALSE(VarToQVariant(Variant()).isValid());
    // A plain QDate is accepted as well, and 1899-12-30 is day 0.
    EXPECT_EQ(QVariantToVar(QVariant(QDate(1899, 12, 30))).AsDate(), 0);
}

TEST(Variant, Utf8StringsAreStringsOfTheirDecodedText) {
    // The first three bytes are the UTF-8 form of U+FEFF. They belong to the value and must not be
    // stripped as a byte order mark.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QStringLiteral("账套 12").toUtf8();
    const Variant v = Variant::FromUtf8(bytes);
    EXPECT_EQ(VarType(v), varUTF8String);
    EXPECT_NE(VarType(v), varString); // not the ANSI kind
    EXPECT_TRUE(v.IsString());
    // The bytes as they came, shared, and the text with its leading U+FEFF.
    EXPECT_EQ(v.AsUtf8(), bytes);
    // Equal addresses show that the bytes are shared and not copied; QByteArray allows this
    // because it copies only on writing.
    EXPECT_EQ(v.AsUtf8().constData(), bytes.constData());
    EXPECT_EQ(v.AsString(), QStringLiteral("\uFEFF账套 12"));
    EXPECT_TRUE(v == Variant(QStringLiteral("\uFEFF账套 12")));
    // A string of the ordinary kind gives its UTF-8 bytes by encoding its text.
    EXPECT_EQ(Variant(QStringLiteral("账套")).AsUtf8(), QStringLiteral("账套").toUtf8());
    // Conversions read the text.
    EXPECT_EQ(Variant::FromUtf8(" 42 ").AsInteger(), 42);
    EXPECT_THROW(Variant::FromUtf8("x").AsInteger(), EVariantError);
    EXPECT_EQ(VarType(VarAsType(Variant(7), varUTF8String)), varUTF8String);
    EXPECT_EQ(VarAsType(Variant(7), varUTF8String).AsUtf8(), QByteArray("7"));
    // Converting to varString changes the kind, although both kinds count as strings.
    EXPECT_EQ(VarType(VarAsType(v, varString)), varString);
}

} // namespace
