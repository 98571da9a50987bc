/*
 * Turns a filter text into a tree of comparisons and tests rows of the store against it. The
 * constructor runs the parser once, which resolves field names to column indexes and converts
 * values to the column's type, so errors in the text surface there and not while rows are tested.
 * Matches then walks the tree for one row, and Select does so for a list of rows or for the whole
 * range. The criteria keeps a reference to the store, which has to outlive it, and the column
 * indexes are valid for that store's layout only.
 */
#include "FilterCriteria.h"

#include <QLocale>
#include <QStringList>
#include <QTime>
#include <cmath>

#include "RowStore.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"

namespace {

enum class TokKind { End, Name, String, Number, Date, Op, LParen, RParen };

// The parser looks at one token at a time. Text holds the contents without quotes, # signs or
// brackets.
struct Token {
    TokKind Kind = TokKind::End;
    QString Text; // name, string contents, number or date text, operator
    // Keeps a bracketed name from being read as a keyword, so a field called Like can be written
    // as [Like].
    bool Bracketed = false;
    int Pos = 1; // 1-based position of the first character
};

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

bool IsNameChar(QChar c) {
    // A name that starts with a decimal digit needs brackets, since the tokenizer tests for
    // numbers before names.
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Month/day/year (or year/month/day) with an optional time, as ADO reads
// dates between # signs besides ISO text.
bool TryReadSlashDate(const QString& text, TDateTime& result) {
    // Runs of blanks shrink to one, so a date and time separated by several spaces still split
    // into two parts.
    const QStringList parts = text.simplified().split(u' ');
    if (parts.isEmpty() || parts.size() > 2)
        return false;
    const QStringList d = parts[0].split(u'/');
    if (d.size() != 3)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    int a = d[0].toInt(&ok1), b = d[1].toInt(&ok2), c = d[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return false;
    int year = c, month = a, day = b;
    // A first part of four characters means the year leads: 2024/1/31 is read as year, month, day,
    // and 1/31/2024 as month, day, year.
    if (d[0].size() == 4) {
        year = a;
        month = b;
        day = c;
    }
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        return false;
    if (parts.size() == 2) {
        const QTime t = QTime::fromString(parts[1], QStringLiteral("H:mm:ss"));
        // The seconds may be left out: "12:30" fails the first pattern and is read by this one.
        const QTime t2 = t.isValid() ? t : QTime::fromString(parts[1], QStringLiteral("H:mm"));
        if (!t2.isValid())
            return false;
        date = ComposeDateTime(date, EncodeTime(t2.hour(), t2.minute(), t2.second()));
    }
    // Assigned only once everything has been read, so a failed attempt leaves the caller's value
    // alone.
    result = date;
    return true;
}

bool TryReadDate(const QString& text, TDateTime& result) {
    return TryISOToDate(text.trimmed(), result) || TryReadSlashDate(text, result);
}

// Reads with the C locale, so the decimal sign is a point whatever the user's regional settings.
// The result is overwritten even when reading fails.
bool TryReadNumber(const QString& text, double& result) {
    bool ok = false;
    result = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

} // namespace

// One node of the parsed tree. And and Or nodes use only Left and Right; a Compare node uses the
// fields below them, and Storage decides which of the value fields counts.
struct TFilterCriteria::Node {
    enum Kind { And, Or, Compare } NodeKind = Compare;
    std::unique_ptr<Node> Left, Right;

    int Column = -1;
    TColumnStorage Storage = TColumnStorage::Text;
    Op Operator = Op::Eq;
    bool NullTest = false; // "= NULL" / "<> NULL"
    // When set, Int holds the value and 64-bit integers are compared. When clear, the comparison
    // falls back to Real.
    bool IntExact = false; // integer column against a whole number
    std::int64_t Int = 0;
    double Real = 0;
    bool Bool = false;
    QString Text;
    // "a*b" is kept as "a" and "b". An empty first or last part means the pattern is open at that
    // end.
    QStringList LikeParts; // the pattern cut at its wildcards
    bool LikeHasWildcard = false;
};

namespace {

// Recursive descent with one method per precedence level: ParseOr calls ParseAnd, which calls
// ParsePrimary, which returns to ParseOr for parentheses. On entry to a method FTok is the first
// token not yet used, and the constructor reads the first one.
class Parser {
public:
    Parser(const QString& text, const RowStore& store) : FText(text), FStore(store) { Next(); }

    // Bounds that keep hostile texts from exhausting the stack.
    static constexpr int kMaxDepth = 100;
    // A long run of ANDs without parentheses builds a tree that leans left and grows one level per
    // term. This limit therefore bounds the recursion of Evaluate and of freeing the nodes, which
    // the parenthesis limit doesn't.
    static constexpr int kMaxComparisons = 2000;

    std::unique_ptr<TFilterCriteria::Node> Parse() {
        auto root = ParseOr();
        // Text left over after a complete expression is an error: in "A = 1 B = 2" parsing stops
        // at B and reports it.
        if (FTok.Kind != TokKind::End)
            Fail(QStringLiteral("unexpected '%1'").arg(FTok.Text));
        return root;
    }

private:
    using Node = TFilterCriteria::Node;

    // Without a position the error points at the start of the current token.
    [[noreturn]] void Fail(const QString& what, int pos = -1) const {
        throw EDatabaseError(QStringLiteral("Filter \"%1\": %2 at position %3")
                                 .arg(FText, what)
                                 .arg(pos < 0 ? FTok.Pos : pos));
    }

    bool IsKeyword(const char* word) const {
        return FTok.Kind == TokKind::Name && !FTok.Bracketed &&
               FTok.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Reads the next token into FTok and moves FAt past it. At the end of the text it yields End,
    // however often it is called.
    void Next() {
        const qsizetype n = FText.size();
        while (FAt < n && FText[FAt].isSpace())
            ++FAt;
        FTok = Token{};
        FTok.Pos = static_cast<int>(FAt) + 1;
        if (FAt >= n) {
            FTok.Kind = TokKind::End;
            // Chosen to read well in messages of the form "expected ... but found".
            FTok.Text = QStringLiteral("end of text");
            return;
        }
        const QChar c = FText[FAt];
        const auto digitAt = [&](qsizetype i) {
            return i < n && FText[i].isDigit();
        };
        if (c == u'(' || c == u')') {
            FTok.Kind = c == u'(' ? TokKind::LParen : TokKind::RParen;
            FTok.Text = c;
            ++FAt;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            FTok.Kind = TokKind::Op;
            FTok.Text = c;
            ++FAt;
            // Takes the longer operator when there is one, so "<=" doesn't split into "<" and a
            // stray "=".
            if (c == u'<' && FAt < n && (FText[FAt] == u'>' || FText[FAt] == u'='))
                FTok.Text += FText[FAt++];
            else if (c == u'>' && FAt < n && FText[FAt] == u'=')
                FTok.Text += FText[FAt++];
        } else if (c == u'\'' || c == u'"') {
            FTok.Kind = TokKind::String;
            ++FAt;
            for (;;) {
                if (FAt >= n)
                    Fail(QStringLiteral("unterminated text"), FTok.Pos);
                // A doubled quote stands for one quote character. In 'O''Brien' the first of the
                // pair sees the second, adds a single quote and skips both; a lone quote ends the
                // text.
                if (FText[FAt] == c) {
                    if (FAt + 1 < n && FText[FAt + 1] == c) {
                        FTok.Text += c;
                        FAt += 2;
                        continue;
                    }
                    ++FAt;
                    break;
                }
                FTok.Text += FText[FAt++];
            }
        } else if (c == u'#') {
            FTok.Kind = TokKind::Date;
            const qsizetype end = FText.indexOf(u'#', FAt + 1);
            if (end < 0)
                Fail(QStringLiteral("unterminated date"), FTok.Pos);
            // The contents stay unread here; ReadValue interprets them once the column's type is
            // known.
            FTok.Text = FText.mid(FAt + 1, end - FAt - 1);
            FAt = end + 1;
        } else if (c == u'[') {
            FTok.Kind = TokKind::Name;
            FTok.Bracketed = true;
            const qsizetype end = FText.indexOf(u']', FAt + 1);
            if (end < 0)
                Fail(QStringLiteral("unterminated field name"), FTok.Pos);
            FTok.Text = FText.mid(FAt + 1, end - FAt - 1);
            FAt = end + 1;
        } else if (c.isDigit() || (c == u'.' && digitAt(FAt + 1)) ||
                   ((c == u'-' || c == u'+') &&
                    (digitAt(FAt + 1) ||
                     (FAt + 1 < n && FText[FAt + 1] == u'.' && digitAt(FAt + 2))))) {
            // A sign or point gets here only with a digit to follow, so a lone "-" ends up as an
            // unexpected character.
            FTok.Kind = TokKind::Number;
            const qsizetype start = FAt;
            if (c == u'-' || c == u'+')
                ++FAt;
            while (digitAt(FAt))
                ++FAt;
            if (FAt < n && FText[FAt] == u'.') {
                ++FAt;
                while (digitAt(FAt))
                    ++FAt;
            }
            if (FAt < n && (FText[FAt] == u'e' || FText[FAt] == u'E')) {
                // The exponent is taken only if it has digits. "1e5" is one number, while "2e"
                // gives the number 2 followed by the name e.
                qsizetype e = FAt + 1;
                if (e < n && (FText[e] == u'+' || FText[e] == u'-'))
                    ++e;
                if (digitAt(e)) {
                    FAt = e;
                    while (digitAt(FAt))
                        ++FAt;
                }
            }
            FTok.Text = FText.mid(start, FAt - start);
        } else if (IsNameChar(c)) {
            FTok.Kind = TokKind::Name;
            const qsizetype start = FAt;
            while (FAt < n && IsNameChar(FText[FAt]))
                ++FAt;
            FTok.Text = FText.mid(start, FAt - start);
        } else {
            Fail(QStringLiteral("unexpected '%1'").arg(c));
        }
    }

    // The right operand comes from ParseAnd, so in "a OR b AND c" the AND is complete before the
    // OR node is built. Further ORs wrap what has been built so far, giving ((a OR b) OR c).
    std::unique_ptr<Node> ParseOr() {
        auto left = ParseAnd();
        while (IsKeyword("OR")) {
            Next();
            auto node = std::make_unique<Node>();
            node->NodeKind = Node::Or;
            node->Left = std::move(left);
            node->Right = ParseAnd();
            left = std::move(node);
        }
        return left;
    }

    // Works as ParseOr does, one level down, with single comparisons or parenthesised groups as
    // operands.
    std::unique_ptr<Node> ParseAnd() {
        auto left = ParsePrimary();
        while (IsKeyword("AND")) {
            Next();
            auto node = std::make_unique<Node>();
            node->NodeKind = Node::And;
            node->Left = std::move(left);
            node->Right = ParsePrimary();
            left = std::move(node);
        }
        return left;
    }

    // These words can't name a field unless bracketed, so a missing field name is reported as such
    // and not as an unknown field.
    bool IsReserved() const {
        return IsKeyword("AND") || IsKeyword("OR") || IsKeyword("LIKE") || IsKeyword("NULL") ||
               IsKeyword("TRUE") || IsKeyword("FALSE");
    }

    std::unique_ptr<Node> ParsePrimary() {
        if (FTok.Kind == TokKind::LParen) {
            // Counts open parentheses, not groups in total: the depth drops again after the inner
            // expression. An error leaves it raised, which doesn't matter because the exception
            // ends the parse.
            if (++FDepth > kMaxDepth)
                Fail(QStringLiteral("parentheses nest deeper than %1 levels").arg(kMaxDepth));
            Next();
            auto inner = ParseOr();
            --FDepth;
            if (FTok.Kind != TokKind::RParen)
                Fail(QStringLiteral("expected ')' but found '%1'").arg(FTok.Text));
            Next();
            return inner;
        }
        if (FTok.Kind != TokKind::Name || IsReserved())
            Fail(QStringLiteral("expected a field name but found '%1'").arg(FTok.Text));
        if (++FComparisons > kMaxComparisons)
            Fail(QStringLiteral("more than %1 comparisons").arg(kMaxComparisons));
        auto node = std::make_unique<Node>();
        // A copy, because the following calls to Next replace the token while the name is still
        // needed for messages.
        const QString fieldName = FTok.Text;
        node->Column = FStore.IndexOf(fieldName);
        if (node->Column < 0)
            Fail(QStringLiteral("unknown field '%1'").arg(fieldName));
        node->Storage = FStore.Column(node->Column).Storage();
        Next();

        if (FTok.Kind == TokKind::Op) {
            const QString& t = FTok.Text;
            // The tokenizer produces only six operator texts, so what remains after the first five
            // is ">=".
            node->Operator = t == u"="    ? Op::Eq
                             : t == u"<>" ? Op::Ne
                             : t == u"<"  ? Op::Lt
                             : t == u">"  ? Op::Gt
                             : t == u"<=" ? Op::Le
                                          : Op::Ge;
        } else if (IsKeyword("LIKE")) {
            node->Operator = Op::Like;
        } else {
            Fail(QStringLiteral("expected a comparison operator but found '%1'").arg(FTok.Text));
        }
        Next();
        // ReadValue leaves the value as the current token, so its errors point at the value; the
        // Next after it moves on.
        ReadValue(*node, fieldName);
        Next();
        return node;
    }

    [[noreturn]] void Misfit(const QString& fieldName) const {
        Fail(QStringLiteral("value '%1' does not fit field '%2'").arg(FTok.Text, fieldName));
    }

    // Checks the current token against the column's type and stores it in the matching field of
    // the node. NULL is handled before the type is looked at, so it works for binary columns too.
    void ReadValue(Node& node, const QString& fieldName) {
        const Token& v = FTok;
        if (IsKeyword("NULL")) {
            if (node.Operator != Op::Eq && node.Operator != Op::Ne)
                Fail(QStringLiteral("NULL can only be compared with = or <>"));
            node.NullTest = true;
            return;
        }
        const bool isTrue = IsKeyword("TRUE"), isFalse = IsKeyword("FALSE");
        if (v.Kind != TokKind::String && v.Kind != TokKind::Number && v.Kind != TokKind::Date &&
            !isTrue && !isFalse)
            Fail(QStringLiteral("expected a value but found '%1'").arg(v.Text));

        if (node.Operator == Op::Like) {
            if (node.Storage != TColumnStorage::Text)
                Fail(QStringLiteral("LIKE needs a text field, '%1' is not one").arg(fieldName));
            if (v.Kind != TokKind::String)
                Fail(QStringLiteral("LIKE needs a quoted pattern"));
            QString pattern = v.Text;
            // Both wildcards become one, so "a%b*" is cut into "a", "b" and an empty last part.
            pattern.replace(u'%', u'*');
            node.LikeHasWildcard = pattern.contains(u'*');
            node.LikeParts = pattern.split(u'*');
            return;
        }

        switch (node.Storage) {
        case TColumnStorage::Integer:
        case TColumnStorage::Float: {
            double d = 0;
            if ((v.Kind != TokKind::Number && v.Kind != TokKind::String) ||
                !TryReadNumber(v.Text, d))
                Misfit(fieldName);
            node.Real = d;
            if (node.Storage == TColumnStorage::Integer && FStore.Column(node.Column).Scaled()) {
                // A currency column: compared as its scaled amount.
                const double scaled = std::round(d * 10000.0);
                // Exact only if scaling leaves no fraction: 12.5 becomes 125000, but 0.00001 gives
                // 0.1 and is compared as a double. The bound lies just under the 64-bit limit, so
                // the cast can't overflow.
                node.IntExact = scaled == d * 10000.0 && std::fabs(scaled) < 9.2e18;
                node.Int = node.IntExact ? static_cast<std::int64_t>(scaled) : 0;
            } else if (node.Storage == TColumnStorage::Integer && std::trunc(d) == d &&
                       std::fabs(d) < 9.2e18) {
                bool ok = false;
                // Reading the digits directly keeps whole numbers that a double can't hold, such
                // as 9007199254740993. Forms like "5.0" or "1e3" fail here and use the double. A
                // value such as 2.5 never gets this far, so "> 2.5" is compared as doubles and
                // accepts 3.
                const qint64 exact = v.Text.trimmed().toLongLong(&ok);
                node.IntExact = true;
                node.Int = ok ? exact : static_cast<std::int64_t>(d);
            }
            break;
        }
        case TColumnStorage::Date: {
            double d = 0;
            // A quoted text is read as a date as well. A plain number is taken directly as the
            // date's numeric value.
            if (v.Kind == TokKind::Date || v.Kind == TokKind::String) {
                if (!TryReadDate(v.Text, d))
                    Misfit(fieldName);
            } else if (v.Kind != TokKind::Number || !TryReadNumber(v.Text, d)) {
                Misfit(fieldName);
            }
            node.Real = d;
            break;
        }
        case TColumnStorage::Boolean: {
            bool b = false;
            if (isTrue || isFalse)
                b = isTrue;
            else if ((v.Kind != TokKind::String && v.Kind != TokKind::Number) ||
                     !TryStrToBool(v.Text, b))
                Misfit(fieldName);
            node.Bool = b;
            break;
        }
        case TColumnStorage::Text:
            // An unquoted number is accepted and compared as text, so 10 matches "10" but not
            // "10.0", and "9" sorts after "10".
            if (v.Kind == TokKind::Date || isTrue || isFalse)
                Misfit(fieldName);
            node.Text = v.Text;
            break;
        case TColumnStorage::Binary:
            Fail(QStringLiteral("field '%1' holds binary data and compares only with NULL")
                     .arg(fieldName));
        }
    }

    // Only references are held, so the text and the store must live as long as the parser.
    const QString& FText;
    const RowStore& FStore;
    qsizetype FAt = 0;
    Token FTok;
    int FDepth = 0;
    int FComparisons = 0;
};

template <typename T> bool Relate(Op op, const T& a, const T& b) {
    switch (op) {
    case Op::Eq:
        return a == b;
    case Op::Ne:
        return a != b;
    case Op::Lt:
        return a < b;
    case Op::Gt:
        return a > b;
    case Op::Le:
        return a <= b;
    case Op::Ge:
        return a >= b;
    // LIKE has no ordering meaning; Evaluate sends it to LikeMatch before coming here.
    case Op::Like:
        return false;
    }
    return false;
}

// Takes the sign of a three-way comparison: a negative order means the left text comes first,
// which makes Lt, Le and Ne true.
bool RelateOrder(Op op, int order) {
    return Relate(op, order, 0);
}

// Anchors the first and last parts at the ends of the text, then looks for the middle parts in
// order between them. With a wildcard there are at least two parts, so first and last are
// different ones.
bool LikeMatch(QStringView text, const QStringList& parts, bool hasWildcard) {
    if (!hasWildcard)
        return text.compare(parts.front(), Qt::CaseInsensitive) == 0;
    const QString& first = parts.front();
    const QString& last = parts.back();
    // Keeps the two ends from sharing characters: "ab*ba" must not match "aba", although that text
    // starts with "ab" and ends with "ba".
    if (first.size() + last.size() > text.size())
        return false;
    if (!text.startsWith(first, Qt::CaseInsensitive) || !text.endsWith(last, Qt::CaseInsensitive))
        return false;
    qsizetype from = first.size();
    const qsizetype limit = text.size() - last.size();
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        const QString& part = parts[i];
        // Neighbouring wildcards, as in "a**b", leave an empty part that demands nothing.
        if (part.isEmpty())
            continue;
        // The earliest hit is enough, since it leaves the most text for the parts that follow. The
        // search stops at limit so that a middle part can't use characters of the last one.
        const qsizetype at = text.first(limit).indexOf(part, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        from = at + part.size();
    }
    return true;
}

// Walks the tree for one row. The right side of an AND or OR is evaluated only if the left side
// hasn't settled the result.
bool Evaluate(const TFilterCriteria::Node& n, const RowStore& store, std::size_t row) {
    using Node = TFilterCriteria::Node;
    switch (n.NodeKind) {
    case Node::And:
        return Evaluate(*n.Left, store, row) && Evaluate(*n.Right, store, row);
    case Node::Or:
        return Evaluate(*n.Left, store, row) || Evaluate(*n.Right, store, row);
    case Node::Compare:
        break;
    }
    const TColumnData& c = store.Column(n.Column);
    const bool isNull = c.IsNull(row);
    if (n.NullTest)
        return n.Operator == Op::Eq ? isNull : !isNull;
    // This covers <> as well: "Status <> 'X'" leaves out rows whose Status is null.
    if (isNull)
        return false;
    switch (n.Storage) {
    case TColumnStorage::Integer:
        if (n.IntExact)
            return Relate(n.Operator, c.Int(row), n.Int);
        // Reached when the value isn't a whole number in the column's units, so both sides are
        // compared as doubles.
        return Relate(n.Operator, c.Number(row), n.Real);
    case TColumnStorage::Float:
    case TColumnStorage::Date:
        return Relate(n.Operator, c.Real(row), n.Real);
    case TColumnStorage::Boolean:
        return Relate(n.Operator, c.Bool(row), n.Bool);
    case TColumnStorage::Text:
        if (n.Operator == Op::Like)
            return LikeMatch(c.Text(row), n.LikeParts, n.LikeHasWildcard);
        return RelateOrder(n.Operator, c.Text(row).compare(n.Text, Qt::CaseInsensitive));
    case TColumnStorage::Binary:
        return false;
    }
    return false;
}

} // namespace

TFilterCriteria::TFilterCriteria(const QString& text, const RowStore& store)
    : FText(text), FStore(store) {
    if (text.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Filter: the criteria text is empty"));
    // The parser gets the member, not the argument. If parsing throws, construction fails, so an
    // existing object has a complete tree.
    FRoot = Parser(FText, store).Parse();
}

// Defined here because the header only declares Node, and unique_ptr needs the complete type to
// delete it.
TFilterCriteria::~TFilterCriteria() = default;

// The row isn't checked against the store's size; the caller has to pass a valid one.
bool TFilterCriteria::Matches(std::size_t row) const {
    return Evaluate(*FRoot, FStore, row);
}

std::vector<std::uint32_t> TFilterCriteria::Select(const std::vector<std::uint32_t>* order,
                                                   std::size_t rowCount) const {
    std::vector<std::uint32_t> result;
    if (order) {
        for (std::uint32_t row : *order)
            if (Matches(row))
                result.push_back(row);
    } else {
        for (std::size_t row = 0; row < rowCount; ++row)
            if (Matches(row))
                result.push_back(static_cast<std::uint32_t>(row));
    }
    // Growing by push_back can leave spare capacity, which is given back since a caller may keep
    // the result for long.
    result.shrink_to_fit();
    return result;
}
