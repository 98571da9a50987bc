/*
 * Rewrites the grid's display formats as Excel number format codes, in one function for numeric
 * masks and one for dates and times. Both scan the format from left to right and gather ordinary
 * text in a buffer, which is flushed through AppendLiteral before the next code goes out, so text
 * and codes keep their order. A numeric mask is split into sections first, and ConvertSection
 * reads each section twice, because a comma at its end changes how the digits at its start are
 * written. The functions keep no state between calls.
 */
#include "ExcelNumberFormat.h"

#include <QStringList>
#include <algorithm>

#include "DisplayFormat.h"

namespace {

// Characters Excel shows as they stand in a number format.
bool IsPlainLiteral(QChar c) {
    // Characters outside this set, "%" and letters among them, end up quoted or escaped, so that
    // Excel doesn't read them as codes.
    return c == u' ' || c == u'-' || c == u'+' || c == u'(' || c == u')' || c == u'$';
}

// Literal text in Excel's form: plain characters as they are, the rest in
// double quotes, a double quote itself escaped.
void AppendLiteral(QString& out, const QString& text) {
    // True while a quoted run is open. The text a"b comes out as "a"\""b": the run closes before
    // the inner quote, which is written with a backslash, and a new one opens for b.
    bool open = false;
    for (QChar c : text) {
        if (c == u'"') {
            if (open) {
                out += u'"';
                open = false;
            }
            out += QStringLiteral("\\\"");
        } else if (IsPlainLiteral(c) && !open) {
            // Only outside a quoted run. Inside one, a space or sign joins the run, so "a b" stays
            // one quoted piece.
            out += c;
        } else {
            if (!open) {
                out += u'"';
                open = true;
            }
            out += c;
        }
    }
    if (open)
        out += u'"';
}

QString ConvertSection(const QString& text) {
    // First pass: is the section grouped, and what are its integer digits.
    bool thousands = false;
    bool scientific = false;
    QString intDigits;
    {
        // This pass skips quoted text, so a comma or digit inside quotes neither turns on grouping
        // nor counts as a digit.
        bool afterPoint = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u'\'' || c == u'"') {
                const qsizetype end = text.indexOf(c, i + 1);
                // An unclosed quote takes the rest of the section, here and in the second pass.
                i = end < 0 ? text.size() : end;
            } else if (c == u',') {
                thousands = true;
            } else if (c == u'.') {
                afterPoint = true;
            } else if ((c == u'0' || c == u'#') && !afterPoint && !scientific) {
                intDigits += c;
            } else if ((c == u'E' || c == u'e') && i + 1 < text.size() &&
                       (text[i + 1] == u'+' || text[i + 1] == u'-')) {
                scientific = true;
            }
        }
    }
    // An exponent switches grouping off, and the commas are then simply dropped.
    const bool grouped = thousands && !scientific;
    QString groupedDigits;
    if (grouped) {
        groupedDigits = intDigits;
        // Four digits are the least that can hold a separator: "0" is padded to "###0" and becomes
        // "#,##0", while "00000" becomes "00,000".
        while (groupedDigits.size() < 4)
            groupedDigits.prepend(u'#');
        groupedDigits.insert(groupedDigits.size() - 3, u',');
    }

    QString out;
    QString literal;
    const auto flushLiteral = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    bool afterPoint = false;
    bool exponentSeen = false;
    bool intEmitted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            literal += text.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (c == u'0' || c == u'#') {
            flushLiteral();
            // The first integer digit writes the whole grouped block, and later ones add nothing
            // since the block already holds them. Text standing between integer digits therefore
            // moves behind the block.
            if (afterPoint || exponentSeen || !grouped) {
                out += c;
            } else if (!intEmitted) {
                out += groupedDigits;
                intEmitted = true;
            }
        } else if (c == u'.') {
            if (!afterPoint && !exponentSeen) {
                flushLiteral();
                // A mask such as ",.00" has no digit before the point to trigger the block, so it
                // is written here, giving "#,###.00".
                if (grouped && !intEmitted) {
                    out += groupedDigits;
                    intEmitted = true;
                }
                out += u'.';
                afterPoint = true;
            }
        } else if (c == u',') {
            // Grouping, handled above.
        } else if ((c == u'E' || c == u'e') && i + 1 < text.size() &&
                   (text[i + 1] == u'+' || text[i + 1] == u'-') && !exponentSeen) {
            flushLiteral();
            out += c;
            out += text[i + 1];
            // Steps over the E and its sign. The zeros are counted next, and the step back after
            // them offsets the loop's own increment.
            i += 2;
            int zeros = 0;
            while (i < text.size() && text[i] == u'0') {
                ++zeros;
                ++i;
            }
            --i;
            // A bare "E+" still gets one exponent digit and becomes "E+0".
            out += QString(std::max(zeros, 1), u'0');
            exponentSeen = true;
        } else {
            literal += c;
        }
    }
    flushLiteral();
    return out;
}

} // namespace

QString ExcelNumberFormat(const QString& displayMask) {
    if (displayMask.isEmpty())
        return {};
    const QStringList sections = SplitMaskSections(displayMask);
    QStringList converted;
    for (const QString& s : sections)
        converted << ConvertSection(s);
    // The test looks at the source section, and the replacement reuses the converted first one:
    // "0.00" with an empty second section gives "0.00;-0.00".
    if (converted.size() >= 2 && sections[1].isEmpty())
        converted[1] = QStringLiteral("-") + converted[0];
    if (converted.size() >= 3 && sections[2].isEmpty())
        converted[2] = converted[0];
    return converted.join(u';');
}

QString ExcelDateFormat(const QString& displayFormat) {
    if (displayFormat.isEmpty())
        return QStringLiteral("yyyy-mm-dd");
    QString out;
    QString literal;
    const auto flushLiteral = [&] {
        AppendLiteral(out, literal);
        literal.clear();
    };
    // Codes are recognised in this lower-case copy, while literal text is taken from the original
    // and keeps its case.
    const QString lower = displayFormat.toLower();
    for (qsizetype i = 0; i < displayFormat.size(); ++i) {
        const QChar c = lower[i];
        // Length of the run of ch that starts at i. Callers then advance by one less, as the loop
        // adds the last step.
        const auto run = [&](QChar ch) {
            qsizetype n = 0;
            while (i + n < lower.size() && lower[i + n] == ch)
                ++n;
            return n;
        };
        if (c == u'\'' || c == u'"') {
            const qsizetype end = displayFormat.indexOf(displayFormat[i], i + 1);
            const qsizetype stop = end < 0 ? displayFormat.size() : end;
            literal += displayFormat.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (lower.mid(i, 5) == QLatin1String("am/pm")) {
            flushLiteral();
            out += QStringLiteral("AM/PM");
            i += 4;
        } else if (lower.mid(i, 4) == QLatin1String("ampm")) {
            flushLiteral();
            out += QStringLiteral("AM/PM");
            i += 3;
        } else if (lower.mid(i, 3) == QLatin1String("a/p")) {
            flushLiteral();
            out += QStringLiteral("A/P");
            i += 2;
        } else if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's') {
            flushLiteral();
            const qsizetype n = run(c);
            out += QString(n, c);
            i += n - 1;
        } else if (c == u'n') {
            flushLiteral();
            const qsizetype n = run(c);
            // Capped at two, because Excel reads "mmm" as a month name.
            out += QString(std::min<qsizetype>(n, 2), u'm');
            i += n - 1;
        } else if (c == u'z') {
            flushLiteral();
            const qsizetype n = run(c);
            // Excel writes fractions of a second as zeros, so "ss.zzz" becomes "ss.000" and a run
            // of one or two z gives a single "0".
            out += QString(n >= 3 ? 3 : 1, u'0');
            i += n - 1;
        } else if (c == u't') {
            flushLiteral();
            const qsizetype n = run(c);
            // The short time codes have no Excel letter and are spelled out: "t" without seconds,
            // "tt" or longer with them.
            out += n >= 2 ? QStringLiteral("h:mm:ss") : QStringLiteral("h:mm");
            i += n - 1;
        } else if (c == u'/' || c == u':' || c == u'.') {
            flushLiteral();
            // Separators go out bare, so the point before milliseconds stays part of the seconds
            // code.
            out += c;
        } else {
            literal += displayFormat[i];
        }
    }
    flushLiteral();
    return out;
}
