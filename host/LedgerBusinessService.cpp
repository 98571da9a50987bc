/*
 * Turns a method name and an XML parameter document into an XML answer and a result code. Both
 * public Call forms go through the variant one, which picks the handler by name and turns the
 * exceptions it catches into DatabaseFailed. The ledger query checks its parameters completely
 * before it asks the database, then passes blocks of rows to a writer as they arrive. The
 * dictionary and date answers are small, so they are built as a whole row store and written at
 * once.
 */
#include "LedgerBusinessService.h"

#include <QStringDecoder>

#include <QHash>
#include <QRegularExpression>
#include <exception>
#include <new>
#include <pugixml.hpp>
#include <stdexcept>

#include "data/AdoXmlWriter.h"
#include "data/Recordset.h"
#include "lwfalib/lwCommonProtocol.h"

namespace {

// A value shown in an error text: quoted, cut when long.
QString Shown(const QString& value) {
    constexpr int limit = 60;
    // A value of 61 UTF-16 units is cut to its first 60 plus the ellipsis; one of exactly 60 is
    // shown whole.
    return QLatin1Char('"') +
           (value.size() > limit ? value.left(limit) + QStringLiteral("…") : value) +
           QLatin1Char('"');
}

// The "<param>" document: the text of each child element by name.
class TParamDocument {
public:
    bool Parse(const QString& xml, const QString& method, QString& error) {
        const QByteArray utf8 = xml.toUtf8();
        pugi::xml_document document;
        const pugi::xml_parse_result parsed =
            document.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()),
                                 pugi::parse_default, pugi::encoding_utf8);
        if (!parsed) {
            error = QStringLiteral("%1: the parameter document is not XML (%2 at character %3)")
                        .arg(method, QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset);
            return false;
        }
        const pugi::xml_node root = document.document_element();
        if (QString::fromUtf8(root.name()) != QStringLiteral("param")) {
            error = QStringLiteral("%1: the parameter document's root must be \"param\", not %2")
                        .arg(method, Shown(QString::fromUtf8(root.name())));
            return false;
        }
        for (const pugi::xml_node child : root.children()) {
            if (child.type() != pugi::node_element)
                continue;
            const QString name = QString::fromUtf8(child.name());
            // A repeated name is refused even for an element that no method asks for, so a value
            // never depends on which of two elements came last.
            if (FValues.contains(name)) {
                error = QStringLiteral("%1: \"%2\" is given more than once").arg(method, name);
                return false;
            }
            // Without this check, an element holding just another element would be read as an
            // empty text, because text() looks only at direct text children.
            for (const pugi::xml_node inner : child.children())
                if (inner.type() == pugi::node_element) {
                    error = QStringLiteral("%1: \"%2\" must hold a text, not elements")
                                .arg(method, name);
                    return false;
                }
            // Decoded keeping a leading U+FEFF (QString::fromUtf8 drops it), so
            // that the checks below see exactly what was sent.
            QStringDecoder utf8(QStringConverter::Utf8,
                                QStringConverter::Flag::Stateless |
                                    QStringConverter::Flag::ConvertInitialBom);
            // An empty element is stored as an empty text, so it counts as given and it is the
            // later value check that refuses it. Blanks around a text stay in, and the checks trim
            // them.
            FValues.insert(name, utf8.decode(QByteArrayView(child.text().get())));
        }
        return true;
    }

    // The value of a required element.
    bool Value(const QString& name, const QString& method, QString& value, QString& error) const {
        const auto found = FValues.constFind(name);
        if (found == FValues.constEnd()) {
            error = QStringLiteral("%1: \"%2\" is missing from the parameters").arg(method, name);
            return false;
        }
        value = found.value();
        return true;
    }

private:
    QHash<QString, QString> FValues;
};

bool ParseAccountSets(const QString& text, QList<int>& numbers, QString& error) {
    const QString method = QString::fromLatin1(LedgerQueryMethod);
    const auto refuse = [&](const QString& why) {
        // The three-string arg() fills all places in one pass, so a "%1" inside the caller's text
        // is shown as it is and not replaced.
        error = QStringLiteral("%1: \"ztbh\" must be account-set numbers separated by \",\" "
                               "(%2): %3")
                    .arg(method, why, Shown(text));
        return false;
    };
    // Splitting a blank text would give one empty part, so it is caught first to get its own
    // message.
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("no account set is given"));
    // Signs are kept out here, since toInt alone would accept "+5" or "-5". Ten digits still allow
    // more than an int holds, which the conversion below sorts out.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,10}$"));
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (trimmed.isEmpty())
            return refuse(QStringLiteral("an empty part"));
        if (!number.match(trimmed).hasMatch())
            return refuse(QStringLiteral("%1 is not a whole number").arg(Shown(trimmed)));
        bool ok = false;
        const int value = trimmed.toInt(&ok);
        // 2147483647 passes, while 2147483648 has the right form but overflows and is refused as
        // too large. Eleven digits already fail the pattern.
        if (!ok)
            return refuse(QStringLiteral("%1 is too large").arg(Shown(trimmed)));
        // Numbers are kept in the order given, duplicates included: "3, 1,3" becomes 3, 1, 3.
        // Those before a bad part have already been added when the refusal comes.
        numbers << value;
    }
    return true;
}

bool ParseDate(const QString& name, const QString& text, QDate& date, QString& error) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString trimmed = text.trimmed();
    if (form.match(trimmed).hasMatch())
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    // The form is tested again because a text that fails it leaves `date` as the caller passed it,
    // perhaps valid. 2023-02-29 has the form but is no calendar day, so isValid() refuses it.
    if (!form.match(trimmed).hasMatch() || !date.isValid()) {
        error = QStringLiteral("%1: \"%2\" must be a date in the form yyyy-mm-dd: %3")
                    .arg(QString::fromLatin1(LedgerQueryMethod), name, Shown(text));
        return false;
    }
    return true;
}

// The rows' ADO XML, in their stored order.
QByteArray AnswerOf(const std::shared_ptr<RowStore>& rows) {
    return AdoXml::WriteRows(*rows);
}

TColumnInfo TextColumn(const char* name) {
    TColumnInfo info;
    info.Name = QString::fromLatin1(name);
    info.Type = adVarWChar;
    info.DefinedSize = 200;
    return info;
}

// The answer did not fit the memory this process can address.
QString TooLargeText(qint64 rows) {
    return QStringLiteral("账套数据过大：答复写入 %1 行后已用尽本程序可用的内存（地址空间），"
                          "请少选账套或缩小日期范围")
        .arg(rows);
}

} // namespace

bool ParseLedgerQuery(const QString& paramXml, TLedgerQuery& query, QString& error) {
    const QString method = QString::fromLatin1(LedgerQueryMethod);
    TParamDocument document;
    if (!document.Parse(paramXml, method, error))
        return false;
    QString books, begin, end, kind;
    // All four elements are looked up before any value is judged, so a missing one is reported
    // ahead of a malformed one.
    if (!document.Value(QStringLiteral("ztbh"), method, books, error) ||
        !document.Value(QStringLiteral("begindate"), method, begin, error) ||
        !document.Value(QStringLiteral("enddate"), method, end, error) ||
        !document.Value(QStringLiteral("l_tzlb"), method, kind, error))
        return false;

    // Values are collected in a local query and copied out only after the last check, so a refusal
    // leaves the caller's `query` unchanged.
    TLedgerQuery parsed;
    if (!ParseAccountSets(books, parsed.AccountSets, error) ||
        !ParseDate(QStringLiteral("begindate"), begin, parsed.From, error) ||
        !ParseDate(QStringLiteral("enddate"), end, parsed.To, error))
        return false;
    const QString k = kind.trimmed();
    // Compared as text rather than as a number, so "00" or "+1" is refused although toInt would
    // accept it; " 1 " passes after trimming.
    if (k != QStringLiteral("0") && k != QStringLiteral("1") && k != QStringLiteral("2")) {
        error = QStringLiteral("%1: \"l_tzlb\" must be 0 (every kind), 1 (accruals) or 2 "
                               "(write-backs): %2")
                    .arg(method, Shown(kind));
        return false;
    }
    parsed.Kind = k.toInt();
    query = parsed;
    return true;
}

int TLedgerBusinessService::Call(const QString& Method, const QString& ParamXml, QString& ResultXml,
                                 QString& ErrorText) {
    Variant result;
    const int code = Call(Method, ParamXml, result, ErrorText);
    // On a negative code, ResultXml keeps what the caller had in it.
    if (code >= 0)
        ResultXml = result.AsString();
    return code;
}

int TLedgerBusinessService::Call(const QString& Method, const QString& ParamXml, Variant& Result,
                                 QString& ErrorText) {
    try {
        QByteArray answer;
        // Doubles as the mark for "no name matched". The handlers return only Success,
        // BadParameters or DatabaseFailed, so this value surviving the chain leads to the
        // unknown-method text at the end.
        int code = UnknownMethod;
        if (Method == QString::fromLatin1(LedgerQueryMethod))
            code = QueryLedger(ParamXml, answer, ErrorText);
        else if (Method == QString::fromLatin1(LwCommonDictionaryMethod))
            code = GetDictionary(ParamXml, answer, ErrorText);
        else if (Method == QString::fromLatin1(LwCommonDatabaseDateMethod))
            code = GetDatabaseDate(answer, ErrorText);
        if (code != UnknownMethod) {
            if (code >= 0)
                Result = Variant::FromUtf8(answer);
            return code;
        }
    } catch (const Exception& e) {
        // No exception of these two kinds leaves the service; it becomes a code and a text, and
        // Result is not assigned.
        ErrorText = e.Message();
        return DatabaseFailed;
    } catch (const std::exception& e) {
        ErrorText = QString::fromLocal8Bit(e.what());
        return DatabaseFailed;
    }
    ErrorText = QStringLiteral("unknown business method %1").arg(Shown(Method));
    return UnknownMethod;
}

TBusinessVariantService TLedgerBusinessService::AsVariantService() {
    // The type of `result` selects the overload: a Variant here, and a QString in AsService, whose
    // Call converts the variant's answer to text.
    return [this](const QString& method, const QString& param, Variant& result, QString& error) {
        return Call(method, param, result, error);
    };
}

TBusinessService TLedgerBusinessService::AsService() {
    return [this](const QString& method, const QString& param, QString& result, QString& error) {
        return Call(method, param, result, error);
    };
}

int TLedgerBusinessService::QueryLedger(const QString& paramXml, QByteArray& resultXml,
                                        QString& errorText) {
    TLedgerQuery query;
    if (!ParseLedgerQuery(paramXml, query, errorText))
        return BadParameters;
    // Written a block of rows at a time, straight from the database's rows.
    std::unique_ptr<AdoXml::TBlockWriter> writer;
    // Rows appended since the last restart, used only for the out-of-memory text. It grows after
    // Append returns, so a block whose Append throws is not counted.
    qint64 rows = 0;
    try {
        FDatabase.QueryLedgerBlocks(
            query, [&](const std::shared_ptr<const RowStore>& block, bool restart) {
                // The first block creates the writer, so there is nothing to restart yet, whatever
                // `restart` says.
                if (!writer)
                    writer = std::make_unique<AdoXml::TBlockWriter>(*block);
                else if (restart)
                    writer->Restart();
                // A restart means the rows come again from the beginning. After blocks of 500 and
                // 300, a restarting block of 500 leaves the count at 500, not 1300.
                if (restart)
                    rows = 0;
                // Small blocks are written on the pool while the next are read.
                writer->Append(block);
                rows += static_cast<qint64>(block->RowCount());
            });
        // No block arrived at all, so an empty row store sets up the writer and the answer is
        // still a complete document.
        if (!writer)
            writer = std::make_unique<AdoXml::TBlockWriter>(*NewLedgerRowStore());
        resultXml = writer->Finish();
    } catch (const std::bad_alloc&) {
        // The partly written answer is released before the text is built, because building the
        // text needs memory too.
        writer.reset();
        errorText = TooLargeText(rows);
        // Handled here and not in Call, which would pass on only the exception's own what() text;
        // other exceptions still travel up to Call.
        return DatabaseFailed;
    } catch (const std::length_error&) {
        writer.reset();
        errorText = TooLargeText(rows);
        return DatabaseFailed;
    }
    return Success;
}

int TLedgerBusinessService::GetDictionary(const QString& paramXml, QByteArray& resultXml,
                                          QString& errorText) {
    const QString method = QString::fromLatin1(LwCommonDictionaryMethod);
    TParamDocument document;
    QString name;
    if (!document.Parse(paramXml, method, errorText) ||
        !document.Value(QString::fromLatin1(LwCommonDictionaryParam), method, name, errorText))
        return BadParameters;
    const std::optional<TDictionaryEntries> entries = FDatabase.Dictionary(name);
    // Only an absent result means an unknown name. A known dictionary without entries succeeds and
    // answers the two columns with no rows.
    if (!entries) {
        errorText = QStringLiteral("%1: unknown dictionary %2").arg(method, Shown(name));
        return BadParameters;
    }
    auto rows = std::make_shared<RowStore>();
    rows->AddColumn(TextColumn(LwCommonDictionaryCodeField));
    rows->AddColumn(TextColumn(LwCommonDictionaryTextField));
    // The values follow the order in which the columns were added: code first, then text.
    for (const TDictionaryEntry& entry : *entries)
        rows->AppendRow({Variant(entry.Code), Variant(entry.Text)});
    resultXml = AnswerOf(rows);
    return Success;
}

// The error text is left unnamed because no failure is reported from here; an exception while
// reading the date is turned into DatabaseFailed by Call.
int TLedgerBusinessService::GetDatabaseDate(QByteArray& resultXml, QString&) {
    auto rows = std::make_shared<RowStore>();
    TColumnInfo now;
    now.Name = QString::fromLatin1(LwCommonDatabaseDateField);
    now.Type = adDBTimeStamp;
    now.DefinedSize = 16;
    rows->AddColumn(now);
    rows->AppendRow({Variant::FromDate(FDatabase.DatabaseDate())});
    resultXml = AnswerOf(rows);
    return Success;
}
