#include "lwIni.h"

#include <QMap>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>
#include <optional>
#include <vector>

#include "rtl/RegularFile.h"
#include "rtl/TargetFile.h"

// SimpleIni as Debian ships it: the template's members are compiled where
// SI_IMPLEMENTATION is defined; the code page is converted with Qt, so the
// library's own converters are not needed.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

QString& IniFilenameStorage() {
    static QString name;
    return name;
}

const QByteArray Utf8Bom("\xEF\xBB\xBF");
const char* const AnsiCodePage = "GBK"; // code page 936

#ifdef Q_OS_WIN
const QByteArray DefaultLineEnd("\r\n");
#else
const QByteArray DefaultLineEnd("\n");
#endif

// One line of the file: its bytes as stored, its line break, and its text.
struct IniLine {
    QByteArray raw;
    QByteArray eol; // "\r\n", "\n", "\r", or "" for a last line without break
    QString text;
};

struct IniDocument {
    bool utf8 = false; // UTF-8 with byte-order mark; otherwise code page 936
    std::vector<IniLine> lines;
};

// Each line is decoded alone; in UTF-8 a U+FEFF that starts a line is a
// character of it (the file's byte-order mark is taken off before).
QStringDecoder MakeDecoder(bool utf8) {
    return utf8 ? QStringDecoder(QStringConverter::Utf8,
                                 QStringConverter::Flag::Stateless |
                                     QStringConverter::Flag::ConvertInitialBom)
                : QStringDecoder(AnsiCodePage, QStringConverter::Flag::Stateless);
}

// Line breaks are single-byte in both code pages (no byte of a GBK or UTF-8
// multi-byte character is CR or LF), so the bytes are cut into lines first
// and each line is decoded alone: a line that does not decode cleanly still
// keeps its own bytes.
IniDocument ParseDocument(const QByteArray& bytes) {
    IniDocument doc;
    QByteArray body = bytes;
    if (body.startsWith(Utf8Bom)) {
        doc.utf8 = true;
        body.remove(0, Utf8Bom.size());
    }
    QStringDecoder decoder = MakeDecoder(doc.utf8);
    qsizetype pos = 0;
    const qsizetype n = body.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && body[end] != '\r' && body[end] != '\n')
            ++end;
        IniLine line;
        line.raw = body.mid(pos, end - pos);
        qsizetype next = end;
        if (end < n) {
            next = (body[end] == '\r' && end + 1 < n && body[end + 1] == '\n') ? end + 2 : end + 1;
            line.eol = body.mid(end, next - end);
        }
        line.text = decoder.decode(line.raw);
        doc.lines.push_back(std::move(line));
        pos = next;
    }
    return doc;
}

// The whole document as UTF-8 text for SimpleIni.
std::string DocumentUtf8(const IniDocument& doc) {
    std::string text;
    for (const IniLine& line : doc.lines) {
        text += line.text.toStdString();
        text.append(line.eol.constData(), static_cast<std::size_t>(line.eol.size()));
    }
    return text;
}

QByteArray DocumentBytes(const IniDocument& doc) {
    QByteArray bytes;
    if (doc.utf8)
        bytes += Utf8Bom;
    for (const IniLine& line : doc.lines) {
        bytes += line.raw;
        bytes += line.eol;
    }
    return bytes;
}

QByteArray EncodeText(const QString& text, bool utf8) {
    if (utf8)
        return text.toUtf8();
    QStringEncoder encoder(AnsiCodePage, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        throw EIniFileException(
            QStringLiteral("The text \"%1\" cannot be written in code page 936 (GBK)").arg(text));
    return bytes;
}

// The file's bytes; nothing for a missing one, and for one that is refused
// (not a regular file, larger than the bound) with the reason in `error`.
std::optional<QByteArray> ReadFileBytes(const QString& fileName, QString* error = nullptr) {
    QByteArray bytes;
    QString reason;
    if (ReadRegularFile(fileName, IniFileMaxBytes, bytes, reason) != TReadResult::Read) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    return bytes;
}

// SimpleIni's UTF-8 names and values as text. A U+FEFF at the start is a
// character of the value (QString::fromUtf8 would drop it as a byte-order
// mark; the file's own mark has been taken off before).
QString FromUtf8(const char* text) {
    static QStringDecoder decoder(QStringConverter::Utf8,
                                  QStringConverter::Flag::Stateless |
                                      QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text));
}

class IniReader {
public:
    explicit IniReader(const IniDocument& doc) {
        FIni.SetUnicode(true);
        FIni.SetMultiKey(false);
        FIni.SetMultiLine(false);
        FIni.SetQuotes(false);
        FIni.SetAllowKeyOnly(false);
        if (FIni.LoadData(DocumentUtf8(doc)) < 0)
            throw EIniFileException(QStringLiteral("The settings file could not be read"));
    }

    std::optional<QString> Value(const QString& section, const QString& key) const {
        // SimpleIni takes names as C strings: one with a NUL would name
        // another entry (its part before the NUL), and no entry has one.
        if (section.contains(QChar(0)) || key.contains(QChar(0)))
            return std::nullopt;
        const QByteArray s = section.toUtf8();
        const QByteArray k = key.toUtf8();
        const char* value = FIni.GetValue(s.constData(), k.constData(), nullptr);
        if (!value)
            return std::nullopt;
        return FromUtf8(value);
    }

    // Every section and key with its value, names folded as SimpleIni
    // compares them.
    QMap<QString, QMap<QString, QString>> Snapshot() const;

private:
    CSimpleIniA FIni;
};

// SimpleIni's CSimpleIniA compares names with A to Z folded to a to z only.
QString FoldName(const QString& name) {
    QString folded = name;
    for (QChar& c : folded)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return folded;
}

QMap<QString, QMap<QString, QString>> IniReader::Snapshot() const {
    QMap<QString, QMap<QString, QString>> result;
    CSimpleIniA::TNamesDepend sections;
    FIni.GetAllSections(sections);
    for (const auto& section : sections) {
        QMap<QString, QString>& keys = result[FoldName(FromUtf8(section.pItem))];
        CSimpleIniA::TNamesDepend names;
        FIni.GetAllKeys(section.pItem, names);
        for (const auto& name : names) {
            const char* value = FIni.GetValue(section.pItem, name.pItem, "");
            keys[FoldName(FromUtf8(name.pItem))] = FromUtf8(value);
        }
    }
    return result;
}

std::optional<QString> ReadRawValue(const QString& fileName, const QString& section,
                                    const QString& key) {
    const std::optional<QByteArray> bytes = ReadFileBytes(fileName);
    if (!bytes)
        return std::nullopt;
    return IniReader(ParseDocument(*bytes)).Value(section, key);
}

bool IsIniSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}

QString TrimIniRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsIniSpace(text[end - 1]))
        --end;
    return text.left(end);
}

// What a line is, by the rules SimpleIni reads it with.
struct LineKind {
    enum Kind { Other, Section, Key } kind = Other;
    QString name;
};

LineKind ClassifyLine(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && IsIniSpace(text[i]))
        ++i;
    if (i == n || text[i] == QLatin1Char(';') || text[i] == QLatin1Char('#'))
        return {};
    if (text[i] == QLatin1Char('[')) {
        qsizetype start = i + 1;
        while (start < n && IsIniSpace(text[start]))
            ++start;
        const qsizetype close = text.indexOf(QLatin1Char(']'), start);
        if (close < 0)
            return {};
        return {LineKind::Section, TrimIniRight(text.mid(start, close - start))};
    }
    const qsizetype eq = text.indexOf(QLatin1Char('='), i);
    if (eq <= i)
        return {};
    return {LineKind::Key, TrimIniRight(text.mid(i, eq - i))};
}

bool HasOuterBlanks(const QString& text) {
    return !text.isEmpty() && (IsIniSpace(text.front()) || IsIniSpace(text.back()));
}

bool HasLineBreakOrNul(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

void Refuse(const QString& what, const QString& text, const QString& reason) {
    throw EIniFileException(
        QStringLiteral("Cannot write the INI %1 \"%2\": %3").arg(what, text, reason));
}

void CheckNames(const QString& section, const QString& key, const QString& value) {
    if (section.isEmpty())
        Refuse(QStringLiteral("section"), section, QStringLiteral("the name is empty"));
    if (HasLineBreakOrNul(section))
        Refuse(QStringLiteral("section"), section, QStringLiteral("it holds a line break"));
    if (HasOuterBlanks(section))
        Refuse(QStringLiteral("section"), section,
               QStringLiteral("it starts or ends with a blank"));
    if (section.contains(QLatin1Char(']')))
        Refuse(QStringLiteral("section"), section, QStringLiteral("it holds \"]\""));

    if (key.isEmpty())
        Refuse(QStringLiteral("key"), key, QStringLiteral("the name is empty"));
    if (HasLineBreakOrNul(key))
        Refuse(QStringLiteral("key"), key, QStringLiteral("it holds a line break"));
    if (HasOuterBlanks(key))
        Refuse(QStringLiteral("key"), key, QStringLiteral("it starts or ends with a blank"));
    if (key.contains(QLatin1Char('=')))
        Refuse(QStringLiteral("key"), key, QStringLiteral("it holds \"=\""));
    if (key.front() == QLatin1Char('[') || key.front() == QLatin1Char(';') ||
        key.front() == QLatin1Char('#'))
        Refuse(QStringLiteral("key"), key,
               QStringLiteral("it starts with \"%1\"").arg(key.front()));

    if (HasLineBreakOrNul(value))
        Refuse(QStringLiteral("value"), value, QStringLiteral("it holds a line break"));
    if (HasOuterBlanks(value))
        Refuse(QStringLiteral("value"), value, QStringLiteral("it starts or ends with a blank"));
}

QByteArray LineEndOf(const IniDocument& doc) {
    for (const IniLine& line : doc.lines)
        if (!line.eol.isEmpty())
            return line.eol;
    return DefaultLineEnd;
}

IniLine MakeLine(const QString& text, const QByteArray& eol, bool utf8) {
    return IniLine{EncodeText(text, utf8), eol, text};
}

// Changes `doc` so that `key` in `section` holds `value`, touching no other
// line.
void SetValueInDocument(IniDocument& doc, const QString& section, const QString& key,
                        const QString& value) {
    const QString wantedSection = FoldName(section);
    const QString wantedKey = FoldName(key);
    const QByteArray eol = LineEndOf(doc);
    const QByteArray encodedValue = EncodeText(value, doc.utf8);

    bool inSection = false;
    bool replaced = false;
    std::optional<std::size_t> lastOfSection; // last key line (or header) of the section
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        IniLine& line = doc.lines[i];
        const LineKind kind = ClassifyLine(line.text);
        if (kind.kind == LineKind::Section) {
            inSection = FoldName(kind.name) == wantedSection;
            if (inSection)
                lastOfSection = i;
        } else if (kind.kind == LineKind::Key && inSection) {
            lastOfSection = i;
            if (FoldName(kind.name) == wantedKey) {
                // Keep the key and the blanks after "=" as they are; the
                // value runs to the end of the line.
                qsizetype cut = line.raw.indexOf('=') + 1;
                while (cut < line.raw.size() && (line.raw[cut] == ' ' || line.raw[cut] == '\t'))
                    ++cut;
                line.raw = line.raw.left(cut) + encodedValue;
                line.text = MakeDecoder(doc.utf8).decode(line.raw);
                replaced = true;
            }
        }
    }
    if (replaced)
        return;

    const QString keyLine = key + QLatin1Char('=') + value;
    if (lastOfSection) {
        IniLine& after = doc.lines[*lastOfSection];
        if (after.eol.isEmpty())
            after.eol = eol;
        doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(*lastOfSection) + 1,
                         MakeLine(keyLine, eol, doc.utf8));
        return;
    }

    if (!doc.lines.empty()) {
        IniLine& last = doc.lines.back();
        if (last.eol.isEmpty())
            last.eol = eol;
        if (!last.text.trimmed().isEmpty())
            doc.lines.push_back(IniLine{QByteArray(), eol, QString()});
    }
    doc.lines.push_back(MakeLine(QLatin1Char('[') + section + QLatin1Char(']'), eol, doc.utf8));
    doc.lines.push_back(MakeLine(keyLine, eol, doc.utf8));
}

// Stores the whole file whole or not at all (rtl/TargetFile.h).
void StoreFile(const QString& fileName, const QByteArray& bytes) {
    QString error;
    if (!WriteTargetFile(fileName, bytes, error))
        throw EIniFileException(error);
}

void WriteIniText(const QString& fileName, const QString& section, const QString& key,
                  const QString& value) {
    CheckNames(section, key, value);
    if (fileName.isEmpty())
        throw EIniFileException(QStringLiteral("No INI file name given"));

    // A file that is refused for reading is not replaced either.
    QString error;
    const std::optional<QByteArray> bytes = ReadFileBytes(fileName, &error);
    if (!bytes && !error.isEmpty())
        throw EIniFileException(error);
    IniDocument doc = bytes ? ParseDocument(*bytes) : IniDocument();

    const auto before = IniReader(doc).Snapshot();
    SetValueInDocument(doc, section, key, value);

    // Store only a result that reads back as the old file plus this value.
    auto expected = before;
    expected[FoldName(section)][FoldName(key)] = value;
    if (IniReader(doc).Snapshot() != expected)
        throw EIniFileException(
            QStringLiteral("The INI file \"%1\" cannot be updated without changing other entries")
                .arg(fileName));

    const QByteArray stored = DocumentBytes(doc);
    // A file past the bound would not be read again.
    if (stored.size() > IniFileMaxBytes)
        throw EIniFileException(
            QStringLiteral("The INI file \"%1\" would grow beyond %2 bytes, more than is read")
                .arg(fileName)
                .arg(IniFileMaxBytes));
    StoreFile(fileName, stored);
}

// The class library's StrToIntDef rules: decimal, or hexadecimal after "$"
// or "0x", optionally signed; 32 bits.
std::optional<int> ParseIniInteger(const QString& text) {
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
        negative = s.front() == QLatin1Char('-');
        s.remove(0, 1);
    }
    int base = 10;
    if (s.startsWith(QLatin1Char('$'))) {
        base = 16;
        s.remove(0, 1);
    } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return std::nullopt;
    for (QChar c : s) {
        const bool digit = c.isDigit() && c.unicode() < 128;
        const bool hex = base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                                        (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
        if (!digit && !hex)
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong magnitude = s.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (base == 16) {
        // Hexadecimal gives the 32-bit pattern: "$FFFFFFFF" is -1.
        if (magnitude > 0xFFFFFFFFull)
            return std::nullopt;
        const auto pattern = static_cast<qint32>(static_cast<quint32>(magnitude));
        if (!negative)
            return pattern;
        if (pattern == std::numeric_limits<qint32>::min())
            return std::nullopt;
        return -pattern;
    }
    const qint64 limit = negative ? qint64(2147483648ll) : qint64(2147483647ll);
    if (magnitude > static_cast<qulonglong>(limit))
        return std::nullopt;
    const qint64 signedValue =
        negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude);
    return static_cast<int>(signedValue);
}

} // namespace

bool CheckIniFile(const QString& fileName, QString& error) {
    QByteArray bytes;
    return ReadRegularFile(fileName, IniFileMaxBytes, bytes, error) != TReadResult::Refused;
}

QString IniFilename() {
    return IniFilenameStorage();
}

void SetIniFilename(const QString& fileName) {
    IniFilenameStorage() = fileName;
}

void ReadIniValue(const QString& fileName, const QString& section, const QString& key, int& value) {
    if (const auto text = ReadRawValue(fileName, section, key))
        if (const auto number = ParseIniInteger(*text))
            value = *number;
}

void ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                  bool& value) {
    const auto text = ReadRawValue(fileName, section, key);
    if (!text)
        return;
    if (text->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        value = true;
    else if (text->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        value = false;
    else if (const auto number = ParseIniInteger(*text))
        value = *number != 0;
}

void ReadIniValue(const QString& fileName, const QString& section, const QString& key,
                  QString& value) {
    if (const auto text = ReadRawValue(fileName, section, key))
        value = *text;
}

void WriteIniValue(const QString& fileName, const QString& section, const QString& key,
                   const Variant& value) {
    QString text;
    if (value.Type() == varBoolean)
        text = value.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    else if (value.IsArray())
        throw EIniFileException(
            QStringLiteral("Cannot write the INI key \"%1\": an array has no text").arg(key));
    else
        text = VarToStr(value);
    WriteIniText(fileName, section, key, text);
}
