/*
 * Checks that TPackedVariants gives back what was put in, down to type tag, array bounds and the
 * sign of zero. EveryKind supplies one sample of many variant kinds, and ExpectSame compares
 * stricter than the variants' own equality. The first test only appends and reads; the second
 * mirrors thousands of random changes in a plain vector and compares both lists at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "rtl/PackedVariants.h"

namespace {

// Same type tag, bounds and elements (element by element, tags included),
// and equal by the variant's own rule; a NaN is the same as a NaN.
void ExpectSame(const Variant& a, const Variant& b, const std::string& what) {
    // The tag is compared first because == also accepts equal values of different types, such as 1
    // and 1.0.
    ASSERT_EQ(a.Type(), b.Type()) << what;
    if (a.IsArray()) {
        ASSERT_EQ(a.LowBound(), b.LowBound()) << what;
        ASSERT_EQ(a.ElementCount(), b.ElementCount()) << what;
        for (int i = a.LowBound(); i <= a.HighBound(); ++i)
            ExpectSame(a[i], b[i], what + " [" + std::to_string(i) + "]");
        return;
    }
    // A NaN is unequal even to itself, so it has to be handled before the == below.
    if (a.Type() == varDouble && std::isnan(a.AsDouble())) {
        EXPECT_TRUE(std::isnan(b.AsDouble())) << what;
        return;
    }
    EXPECT_TRUE(a == b) << what;
    if (a.IsString()) {
        EXPECT_EQ(a.AsUtf8(), b.AsUtf8()) << what;
    }
    // -0.0 == 0.0 holds, so a lost minus sign would show only in the sign bit.
    if (a.Type() == varDouble) {
        EXPECT_EQ(std::signbit(a.AsDouble()), std::signbit(b.AsDouble())) << what;
    }
}

std::vector<std::pair<std::string, Variant>> EveryKind() {
    // Only element -2 is assigned; the others keep the start value of an integer array, and the
    // bounds lie below zero.
    Variant typed = VarArrayCreate(-2, 0, varInteger);
    typed[-2] = Variant(7);
    Variant nested = VarArrayOf({1, VarArrayOf({"a", Null()}), Variant()});
    // The UTF-8 sample gives its length, 3 + 3 + 1 + 1 = 8 bytes, because it contains a zero byte
    // at which a plain C string would end. The long text needs more than 65535 bytes in UTF-8 as
    // well as in UTF-16.
    return {
        {"Empty", Variant()},
        {"Null", Null()},
        {"True", Variant(true)},
        {"False", Variant(false)},
        {"Smallint", VarAsType(Variant(-300), varSmallint)},
        {"Integer", Variant(123456)},
        {"Int64 lowest", Variant(std::numeric_limits<long long>::min())},
        {"Int64 highest", Variant(std::numeric_limits<long long>::max())},
        {"Single", VarAsType(Variant(0.1), varSingle)},
        {"Double", Variant(-1.25e300)},
        {"minus zero", Variant(-0.0)},
        {"NaN", Variant(std::nan(""))},
        {"Currency", Variant(Currency::FromScaled(-123456789))},
        {"Date", Variant::FromDate(EncodeDate(2024, 2, 29) + 0.5)},
        {"empty text", Variant(QString())},
        {"text", Variant(QString::fromUtf8("计提 Abc"))},
        {"OLE text", VarAsType(Variant("x"), varOleStr)},
        {"UTF-8 text", Variant::FromUtf8(QByteArray("回补\0z", 8))},
        {"long text", Variant(QString(40000, QChar(u'账')))},
        {"row key", VarArrayOf({"001", Variant::FromDate(EncodeDate(2024, 3, 1)), 2})},
        {"array with a low bound", typed},
        {"empty array", VarArrayCreate(5, 4)},
        {"nested array", nested},
    };
}

TEST(PackedVariants, EveryKindReadsBackTheSame) {
    const auto kinds = EveryKind();
    TPackedVariants packed;
    for (const auto& [what, v] : kinds)
        packed.Append(v);
    // Reading starts after the last Append, so an entry damaged by a later one would be noticed.
    ASSERT_EQ(packed.Count(), static_cast<int>(kinds.size()));
    for (int i = 0; i < packed.Count(); ++i)
        ExpectSame(packed.Get(i), kinds[static_cast<std::size_t>(i)].second,
                   kinds[static_cast<std::size_t>(i)].first);
}

// Many inserts, removals and replacements (enough to fill several blocks
// and reclaim removed bytes), checked against a plain list of variants.
TEST(PackedVariants, ChangesKeepOrderAndValuesThroughReclaiming) {
    const auto kinds = EveryKind();
    TPackedVariants packed;
    std::vector<Variant> plain;
    // The fixed seed makes the sequence of changes the same in every run, so a failure can be
    // repeated.
    unsigned seed = 1;
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out;
        // the result is 0 to 65535.
        return (seed >> 8) & 0xFFFF;
    };
    for (int step = 0; step < 20000; ++step) {
        const Variant v = step % 7 == 0 ? kinds[next() % kinds.size()].second
                                        : VarArrayOf({QString::number(step), step, 0.5});
        const int count = packed.Count();
        // Below 100 items the step only appends, so the modulo by count further down never divides
        // by zero. Beyond that, appends and inserts outnumber removals two to one, and the list
        // keeps growing.
        switch (count < 100 ? 0 : next() % 5) {
        case 0:
            packed.Append(v);
            plain.push_back(v);
            break;
        case 1: {
            // count itself is a valid place to insert, meaning the end, while Remove and Replace
            // need an existing item.
            const int at = static_cast<int>(next() % static_cast<unsigned>(count + 1));
            packed.Insert(at, v);
            plain.insert(plain.begin() + at, v);
            break;
        }
        case 2: {
            const int at = static_cast<int>(next() % static_cast<unsigned>(count));
            packed.Remove(at);
            plain.erase(plain.begin() + at);
            break;
        }
        default: {
            // Also a value read from the list itself.
            const int at = static_cast<int>(next() % static_cast<unsigned>(count));
            // w is stored in the plain list after Replace has changed the packed one, so what Get
            // returned must outlast that change.
            const Variant w =
                step % 3 ? v : packed.Get(static_cast<int>(next() % static_cast<unsigned>(count)));
            packed.Replace(at, w);
            plain[static_cast<std::size_t>(at)] = w;
            break;
        }
        }
    }
    ASSERT_EQ(packed.Count(), static_cast<int>(plain.size()));
    for (int i = 0; i < packed.Count(); ++i)
        ExpectSame(packed.Get(i), plain[static_cast<std::size_t>(i)], std::to_string(i));
    packed.Clear();
    EXPECT_EQ(packed.Count(), 0);
    // An emptied list must be usable again, with numbering from 0.
    packed.Append(Variant(1));
    ExpectSame(packed.Get(0), Variant(1), "after Clear");
}

} // namespace
