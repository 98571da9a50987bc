/*
 * Checks the text, number and file helpers against tables of inputs and expected results. Where a
 * function has a plain and an Ansi form, the same letters show the difference: the plain one knows
 * A to Z only. Conversions that can fail are tried in the throwing form and, for several of them,
 * in the form with a default. The last test works on a real file in a temporary directory, where
 * each step relies on the state left by the one before.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "rtl/SysUtils.h"

namespace {

// Accented, full-width and Chinese characters must pass through unchanged in both directions; ß
// stays one character, so the length does not change either.
TEST(SysUtils, UpperCaseChangesAToZOnly) {
    const struct {
        QString in, upper, lower;
    } cases[] = {
        {QStringLiteral("abc XYZ"), QStringLiteral("ABC XYZ"), QStringLiteral("abc xyz")},
        {QStringLiteral("width=80;title=金额"), QStringLiteral("WIDTH=80;TITLE=金额"),
         QStringLiteral("width=80;title=金额")},
        {QStringLiteral("àéü ÀÉÜ"), QStringLiteral("àéü ÀÉÜ"), QStringLiteral("àéü ÀÉÜ")},
        {QStringLiteral("Straße"), QStringLiteral("STRAßE"), QStringLiteral("straße")},
        {QStringLiteral("ａｂ ＡＢ"), QStringLiteral("ａｂ ＡＢ"), QStringLiteral("ａｂ ＡＢ")},
        {QStringLiteral("选择Title"), QStringLiteral("选择TITLE"), QStringLiteral("选择title")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpperCase(c.in), c.upper) << c.in.toStdString();
        EXPECT_EQ(LowerCase(c.in), c.lower) << c.in.toStdString();
    }
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("é")), QStringLiteral("É"));
    EXPECT_TRUE(SameText(QStringLiteral("Width"), QStringLiteral("wIDTH")));
    EXPECT_FALSE(SameText(QStringLiteral("Ä"), QStringLiteral("ä")));
    EXPECT_TRUE(AnsiSameText(QStringLiteral("Ä"), QStringLiteral("ä")));
    // Only the sign of the result counts. Without folding the case, "abc" would come after "ABD",
    // because small letters have the higher codes.
    EXPECT_LT(CompareText(QStringLiteral("abc"), QStringLiteral("ABD")), 0);
    EXPECT_GT(CompareText(QStringLiteral("abcd"), QStringLiteral("ABC")), 0);
}

// The limit is the character code, not the Unicode notion of a blank: control characters such as
// \x01 go, while U+3000 and U+00A0 stay, although QString::trimmed would remove them.
TEST(SysUtils, TrimRemovesEveryCharacterUpToTheSpace) {
    const struct {
        QString in, both, left, right;
    } cases[] = {
        {QStringLiteral("\t a b \r\n"), QStringLiteral("a b"), QStringLiteral("a b \r\n"),
         QStringLiteral("\t a b")},
        {QStringLiteral("\x01x\x1f"), QStringLiteral("x"), QStringLiteral("x\x1f"),
         QStringLiteral("\x01x")},
        {QStringLiteral("\u3000x\u00a0"), QStringLiteral("\u3000x\u00a0"),
         QStringLiteral("\u3000x\u00a0"), QStringLiteral("\u3000x\u00a0")},
        {QStringLiteral("   "), QString(), QString(), QString()},
        {QString(), QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        // A text of blanks only gives an empty result; QString's == makes no difference between
        // null and empty.
        EXPECT_EQ(Trim(c.in), c.both);
        EXPECT_EQ(TrimLeft(c.in), c.left);
        EXPECT_EQ(TrimRight(c.in), c.right);
    }
}

// Blanks around the number, a plus sign and the hexadecimal forms are accepted, so $1F is 16 + 15
// = 31. One step beyond the int range is an error rather than a wrapped value, and digits of other
// scripts are refused.
TEST(SysUtils, IntegerText) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"12", 12},
        {" -7 ", -7},
        {"+5", 5},
        {"$1F", 31},
        {"0x10", 16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"2147483648", std::nullopt},
        {"--1", std::nullopt},
        {"٣", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.value) {
            EXPECT_EQ(StrToInt(text), *c.value) << c.text;
        } else {
            EXPECT_THROW(StrToInt(text), EConvertError) << c.text;
            // -99 is the value of no row, so getting it proves that the default was used.
            EXPECT_EQ(StrToIntDef(text, -99), -99) << c.text;
        }
    }
    try {
        StrToInt(QStringLiteral("abc"));
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
    // 9000000000 lies beyond 32 bits, so a detour through int would show.
    EXPECT_EQ(StrToInt64(QStringLiteral("9000000000")), 9000000000LL);
    EXPECT_EQ(IntToStr(-42), QStringLiteral("-42"));
    EXPECT_EQ(IntToStr(static_cast<qint64>(9000000000LL)), QStringLiteral("9000000000"));
}

// Texts carry at most 15 significant digits: 3 * 0.37 is slightly off 1.11 as a double, and the
// rounding hides that. Numbers with up to 15 digits before the point are written out, 1e15
// switches to the exponent form, and so does 1e-5, while 0.0001 does not.
TEST(SysUtils, FloatAndBooleanText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {123.456, "123.456"},
        {1e20, "1E20"},
        {1e-5, "1E-5"},
        {0.0001, "0.0001"},
        {-0.0, "0"},
        {1.0 / 3, "0.333333333333333"},
        {-2.5e-10, "-2.5E-10"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {3 * 0.37, "1.11"},                                 // shortest text longer than 15 digits
        {1234567890123456.0, "1.23456789012346E15"},        // 16 digits rounded
        {326971537335352.5, "326971537335353"},             // an exact tie rounds away from zero
        {-27921598340374.25, "-27921598340374.3"},          // likewise, negative
        {999999999999999.9, "1E15"},                        // rounding carries into the exponent
        {4.9406564584124654e-324, "4.94065645841247E-324"}, // subnormal
        {-1.5e300, "-1.5E300"},
        {0.000123, "0.000123"},
        {1e14, "100000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.text)) << c.text;
    EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(" 1.25 ")), 1.25);
    // The decimal separator is the point; a comma is an error and not a thousands mark.
    EXPECT_THROW(StrToFloat(QStringLiteral("1,25")), EConvertError);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("x"), 2.0), 2.0);
    // True is written as -1 unless the second argument asks for words, and StrToBool reads both
    // forms back.
    EXPECT_EQ(BoolToStr(true), QStringLiteral("-1"));
    EXPECT_EQ(BoolToStr(false, true), QStringLiteral("False"));
    EXPECT_TRUE(StrToBool(QStringLiteral("TRUE")));
    EXPECT_FALSE(StrToBool(QStringLiteral("0")));
    EXPECT_TRUE(StrToBool(QStringLiteral("-1")));
    EXPECT_THROW(StrToBool(QStringLiteral("yes")), EConvertError);
    EXPECT_TRUE(StrToBoolDef(QStringLiteral("yes"), true));
}

// The extension starts at the last dot of the file name itself. The dot in "a.b/c" belongs to the
// directory, so the new extension is appended there, and "f.old.xlsx" loses only ".xlsx". Both
// slash and backslash end the path.
TEST(SysUtils, FileNames) {
    const struct {
        QString name, changed, path, file, ext;
    } cases[] = {
        {QStringLiteral("a/b.txt"), QStringLiteral("a/b.xls"), QStringLiteral("a/"),
         QStringLiteral("b.txt"), QStringLiteral(".txt")},
        {QStringLiteral("a.b/c"), QStringLiteral("a.b/c.xls"), QStringLiteral("a.b/"),
         QStringLiteral("c"), QString()},
        {QStringLiteral("C:\\dir\\f.old.xlsx"), QStringLiteral("C:\\dir\\f.old.xls"),
         QStringLiteral("C:\\dir\\"), QStringLiteral("f.old.xlsx"), QStringLiteral(".xlsx")},
        {QStringLiteral("台账"), QStringLiteral("台账.xls"), QString(), QStringLiteral("台账"),
         QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChangeFileExt(c.name, QStringLiteral(".xls")), c.changed);
        // The path keeps its closing separator, so path and file name joined give the whole name
        // again.
        EXPECT_EQ(ExtractFilePath(c.name), c.path);
        EXPECT_EQ(ExtractFileName(c.name), c.file);
        EXPECT_EQ(ExtractFileExt(c.name), c.ext);
    }
}

TEST(SysUtils, FileExistsAndReadOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("台账.xls"));
    EXPECT_FALSE(FileExists(name));
    // A missing file does not count as read-only, and changing its state reports failure through
    // the result.
    EXPECT_FALSE(FileIsReadOnly(name));
    EXPECT_FALSE(FileSetReadOnly(name, false));
    {
        // The block ends the life of f, which closes the file before its state is examined.
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_TRUE(FileExists(name));
    EXPECT_FALSE(FileExists(dir.path())) << "a directory is no file";
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileIsReadOnly(name));

    ASSERT_TRUE(FileSetReadOnly(name, true));
    EXPECT_TRUE(FileIsReadOnly(name));
    const QFileDevice::Permissions writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Looks at the permission bits through Qt, independently of FileIsReadOnly: none of owner,
    // group and others may keep write access.
    EXPECT_FALSE(QFile::permissions(name) & writeBits);

    ASSERT_TRUE(FileSetReadOnly(name, false));
    EXPECT_FALSE(FileIsReadOnly(name));
    EXPECT_TRUE(QFile::permissions(name) & QFileDevice::WriteOwner);
}

} // namespace
