/*
 * Turns one ledger row of QVariants into typed entries of a RowStore, or into a sentence naming
 * the cell that was refused. The Read functions each narrow a variant to one kind of value and
 * answer false where it does not fit. AppendTo runs them over the whole row and touches the store
 * only after the last check has passed, so a refused row cannot leave its columns at different
 * lengths. A cell's position in Values is also its index in the name and title tables and its
 * column in the store.
 */
#include "LedgerCells.h"

#include <QDate>
#include <QLocale>
#include <cmath>
#include <limits>

#include "data/RowStore.h"
#include "rtl/DateUtils.h"

namespace {

const char* const ColumnNames[TLedgerCells::Count] = {"l_ztbh",  "d_rq",    "l_tzlb",  "en_jtqdwjz",
                                                      "en_jtjz", "en_zcfe", "en_jtbl", "en_je"};
// The ledger window's column titles, in the same order.
const char* const ColumnTitles[TLedgerCells::Count] = {
    "账套", "日期", "类型", "计提前单位净值", "计提基准", "信托份额", "计提比例(%)", "金额"};

constexpr int ShownValueLength = 40;

bool IsIntegerType(int type) {
    return type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong ||
           type == QMetaType::ULongLong || type == QMetaType::Short || type == QMetaType::UShort;
}

// The quotes tell an empty text from NULL, which is shown bare. Replacing a control character
// keeps the length, so the count given for a cut value is that of the stored text.
QString Shown(const QVariant& value) {
    if (value.isNull())
        return QStringLiteral("NULL");
    QString text = value.toString();
    // One line: control characters of a stored text show as "?".
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    if (text.size() > ShownValueLength)
        return QStringLiteral("\"%1…\"（共 %2 个字符）")
            .arg(text.left(ShownValueLength), QString::number(text.size()));
    return u'"' + text + u'"';
}

} // namespace

bool ReadLedgerInteger(const QVariant& value, std::int32_t& number) {
    if (value.isNull())
        return false;
    const int type = value.typeId();
    qint64 whole = 0;
    // Unsigned 64-bit values are bounded before the conversion to signed: 18446744073709551615
    // would otherwise become -1 and pass the range check at the end.
    if (type == QMetaType::ULongLong) {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<std::int32_t>::max()))
            return false;
        whole = static_cast<qint64>(u);
    } else if (IsIntegerType(type)) {
        whole = value.toLongLong();
    } else if (type == QMetaType::Double) {
        const double d = value.toDouble();
        // The bound of 4.0e9 is wider than 32 bits but far inside qint64, so the cast below is
        // defined. 1.5 is refused here, 3.0e9 only by the range check at the end.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 4.0e9)
            return false;
        whole = static_cast<qint64>(d);
    } else if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        bool ok = false;
        // The whole text must read as a decimal integer: "12" passes, but "12.0" is refused
        // although the double 12.0 is accepted above.
        whole = value.toString().toLongLong(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    if (whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max())
        return false;
    // `number` is written only here, so a refusal leaves the caller's value as it was.
    number = static_cast<std::int32_t>(whole);
    return true;
}

// Unlike ReadLedgerInteger, this may write `number` and still answer false, as for an infinite
// double. Callers must go by the result.
bool ReadLedgerAmount(const QVariant& value, double& number) {
    if (value.isNull())
        return false;
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        number = value.toDouble();
    } else if (IsIntegerType(type)) {
        number = value.toDouble();
    } else if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        // The C locale's number syntax; "nan" and "inf" read but are refused
        // below, as is a value beyond a double's range.
        bool ok = false;
        number = QLocale::c().toDouble(value.toString(), &ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    return std::isfinite(number);
}

bool ReadLedgerDay(const QVariant& value, std::int64_t& day) {
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        const QDate d = value.toDate();
        if (!d.isValid())
            return false;
        // Days before the base date count negative: 1899-12-31 gives 1 and 1899-12-29 gives -1.
        day = DateTimeBaseDate().daysTo(d);
        return day >= FirstLedgerDay && day <= LastLedgerDay;
    }
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return false;
    const QString text = value.toString();
    // "yyyy-mm-dd", optionally followed by a time of day (a DATE written as
    // a timestamp).
    if (text.size() < 10 || (text.size() > 10 && text[10] != u' ' && text[10] != u'T'))
        return false;
    // Only the date part is parsed; what follows the separator does not affect the day. toLatin1
    // yields one byte per character, so `head` has the ten bytes the view below claims.
    const QByteArray head = text.first(10).toLatin1();
    qint64 number = 0;
    if (!ParseISODay(std::string_view(head.constData(), 10), number) || number < FirstEncodedDay)
        return false;
    day = number;
    return day >= FirstLedgerDay && day <= LastLedgerDay;
}

QString TLedgerCells::Refused(int column, const char* why) const {
    const auto title = [](int c) {
        return QString::fromUtf8(ColumnTitles[c]);
    };
    return QStringLiteral("台账中%1 %2、%3 %4、%5 %6 的一行，%7 [%8] 为 %9，%10")
        .arg(title(0), Shown(Values[0]), title(1), Shown(Values[1]), title(2), Shown(Values[2]),
             title(column), QString::fromLatin1(ColumnNames[column]), Shown(Values[column]))
        .arg(QString::fromUtf8(why));
}

bool TLedgerCells::AppendTo(RowStore& store, QString& error) const {
    std::int32_t book = 0;
    std::int32_t kind = 0;
    std::int64_t day = 0;
    if (!ReadLedgerInteger(Values[0], book)) {
        error = Refused(0, "不是账套编号");
        return false;
    }
    if (!ReadLedgerDay(Values[1], day)) {
        error = Refused(1, "不是 0100-01-01 至 9999-12-31 之间的日期");
        return false;
    }
    // The kind is compared only once it has been read. 0, which means every kind in a
    // TLedgerQuery, is no kind a row may have.
    if (!ReadLedgerInteger(Values[2], kind) || (kind != 1 && kind != 2)) {
        error = Refused(2, "不是台账的类型（1 计提，2 回补）");
        return false;
    }
    // Indexed by column, so the first three entries stay unused. A NULL cell leaves 0.0 here,
    // which is why the append loop asks isNull again instead of storing that zero.
    std::array<double, Count> amounts{};
    for (int c = 3; c < Count; ++c)
        if (!Values[c].isNull() && !ReadLedgerAmount(Values[c], amounts[c])) {
            error = Refused(c, "不是有限的数值");
            return false;
        }
    store.Column(0).AppendInt(book);
    // The day goes in as a whole number of days, which is midnight: 2024-01-31 is stored as
    // 45322.0.
    store.Column(1).AppendReal(static_cast<double>(day));
    store.Column(2).AppendInt(kind);
    for (int c = 3; c < Count; ++c) {
        if (Values[c].isNull())
            store.Column(c).AppendNull();
        else
            store.Column(c).AppendReal(amounts[c]);
    }
    return true;
}
