/*
 * Brings every kind of input to UTF-8 bytes and sends them down one path, ReadUtf8, where the
 * stream hands slices to a row reader whose finished store a Recordset then wraps. The overloads
 * differ in whether the bytes may be given up while they are read. Writing goes the other way,
 * from the rows and the current view to bytes.
 */
#include "AdoXml.h"

#include <QFile>
#include <QStringDecoder>

#include "AdoXmlNames.h"
#include "AdoXmlRows.h"
#include "AdoXmlStream.h"
#include "AdoXmlWriter.h"

namespace {

std::shared_ptr<RowStore> ReadUtf8(const char* utf8, std::size_t size, char* owned = nullptr) {
    AdoXml::TRowReader rows;
    AdoXml::ReadStream(utf8, size, owned, rows);
    return rows.Finish();
}

} // namespace

namespace AdoXml {

std::shared_ptr<RowStore> ReadRows(const char* utf8, std::size_t size) {
    return ReadUtf8(utf8, size);
}

std::shared_ptr<RowStore> ReadRows(const QString& xml) {
    // The stream takes a bare pointer, so this local keeps the bytes alive until the read ends.
    const QByteArray utf8 = xml.toUtf8();
    return ReadUtf8(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

RecordsetPtr Read(const QString& xml) {
    return Recordset::Create(ReadRows(xml));
}

std::shared_ptr<RowStore> ReadRows(QByteArray&& utf8) {
    // Moving adds no reference, so a caller's sole array is still detached here; a copy would
    // count as shared.
    QByteArray bytes = std::move(utf8);
    // Shared bytes are only read.
    char* owned = bytes.isDetached() ? bytes.data() : nullptr;
    return ReadUtf8(bytes.constData(), static_cast<std::size_t>(bytes.size()), owned);
}

RecordsetPtr Read(QByteArray&& utf8) {
    return Recordset::Create(ReadRows(std::move(utf8)));
}

RecordsetPtr Read(const QByteArray& utf8) {
    return Recordset::Create(ReadRows(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

RecordsetPtr ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read the file '%1': %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // UTF-16 with its byte-order mark; otherwise UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // FF FE means low byte first: 3C 00 after it reads as '<'. The mark itself is cut off by
        // mid(2).
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        return Read(QString(decoder.decode(bytes.mid(2))));
    }
    return Read(bytes);
}

QByteArray Write(const Recordset& recordset) {
    return WriteRows(recordset.Rows(), recordset.View());
}

QString WriteText(const Recordset& recordset) {
    return QString::fromUtf8(Write(recordset));
}

} // namespace AdoXml
