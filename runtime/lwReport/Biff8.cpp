/*
 * Encodes the records of a BIFF8 workbook as little-endian bytes. Bytes assembles the data of one
 * record, BiffStream puts a type and a 16-bit length before it and appends it to a buffer, and
 * SharedStrings gives cell texts the indexes that LabelSst cells refer to. With a device the
 * buffer goes out in large pieces; without one the whole stream stays in memory.
 * WriteSharedStrings runs once the texts are collected, since its first record carries their final
 * counts.
 */
#include "Biff8.h"

#include "rtl/TargetFile.h"

#include <algorithm>
#include <cstring>

namespace lwreport::biff {

namespace {

// A threshold, not a limit: the buffer goes out after the record that reaches it, so pieces end
// between records.
constexpr qsizetype FlushAt = 1 << 16;
constexpr quint8 HighByte = 0x01; // the option byte: UTF-16 characters

} // namespace

// --- Bytes ---------------------------------------------------------------------

Bytes& Bytes::Chars(const QString& s) {
    const qsizetype start = FData.size();
    FData.resize(start + 2 * s.size());
    char* p = FData.data() + start;
    for (QChar c : s) {
        qToLittleEndian(c.unicode(), p);
        p += 2;
    }
    return *this;
}

// The count is one byte, in UTF-16 units: a text of 300 units is cut to 255 and takes 2 + 510
// bytes.
Bytes& Bytes::ShortString(const QString& s) {
    const QString t = s.left(255);
    U8(static_cast<quint8>(t.size()));
    U8(HighByte);
    return Chars(t);
}

Bytes& Bytes::String(const QString& s) {
    const QString t = s.left(65535);
    U16(static_cast<quint16>(t.size()));
    U8(HighByte);
    return Chars(t);
}

// --- BiffStream ------------------------------------------------------------------

BiffStream::BiffStream(QIODevice* device) : FDevice(device) {
    // Room for a buffer just under the threshold plus one more full record, so appending need not
    // reallocate.
    if (FDevice)
        FBuffer.reserve(FlushAt + MaxRecordData + 8);
}

// The new bytes are uninitialised, so the caller fills all n; the pointer holds only until the
// buffer next changes size.
char* BiffStream::Grow(qsizetype n) {
    const qsizetype start = FBuffer.size();
    FBuffer.resize(start + n);
    return FBuffer.data() + start;
}

// Nothing here splits long data; the caller cuts it into Continue records, as WriteSharedStrings
// does.
void BiffStream::Record(quint16 type, const QByteArray& data) {
    char* p = Grow(4 + data.size());
    qToLittleEndian(type, p);
    qToLittleEndian(static_cast<quint16>(data.size()), p + 2);
    if (!data.isEmpty())
        std::memcpy(p + 4, data.constData(), static_cast<size_t>(data.size()));
    if (FDevice && FBuffer.size() >= FlushAt)
        Flush();
}

void BiffStream::Number(quint16 row, quint16 col, quint16 xf, double value) {
    // 4 bytes of header and 14 of data: three 16-bit fields and an 8-byte double.
    char* p = Grow(18);
    qToLittleEndian(record::Number, p);
    qToLittleEndian(quint16(14), p + 2);
    qToLittleEndian(row, p + 4);
    qToLittleEndian(col, p + 6);
    qToLittleEndian(xf, p + 8);
    qToLittleEndian(value, p + 10);
    if (FDevice && FBuffer.size() >= FlushAt)
        Flush();
}

void BiffStream::LabelSst(quint16 row, quint16 col, quint16 xf, quint32 index) {
    char* p = Grow(14);
    qToLittleEndian(record::LabelSst, p);
    qToLittleEndian(quint16(10), p + 2);
    qToLittleEndian(row, p + 4);
    qToLittleEndian(col, p + 6);
    qToLittleEndian(xf, p + 8);
    qToLittleEndian(index, p + 10);
    if (FDevice && FBuffer.size() >= FlushAt)
        Flush();
}

void BiffStream::Boolean(quint16 row, quint16 col, quint16 xf, bool value) {
    char* p = Grow(12);
    qToLittleEndian(record::BoolErr, p);
    qToLittleEndian(quint16(8), p + 2);
    qToLittleEndian(row, p + 4);
    qToLittleEndian(col, p + 6);
    qToLittleEndian(xf, p + 8);
    p[10] = value ? 1 : 0;
    p[11] = 0; // a Boolean, not an error code
    if (FDevice && FBuffer.size() >= FlushAt)
        Flush();
}

// A failure sticks: later calls write nothing and answer false, so writers may ignore the result
// and the caller can ask at the end. Without a device the buffer is simply kept.
bool BiffStream::Flush() {
    if (!FDevice || FFailed)
        return !FFailed;
    const qint64 n = FBuffer.size();
    if (!WriteFully(*FDevice, FBuffer.constData(), n, FError)) {
        FFailed = true;
        return false;
    }
    FFlushed += n;
    // Unlike clear(), this keeps the reserved memory for the next piece.
    FBuffer.resize(0);
    return true;
}

void BiffStream::Patch32(qint64 offset, quint32 value) {
    Q_ASSERT(!FDevice && offset >= 0 && offset + 4 <= FBuffer.size());
    qToLittleEndian(value, FBuffer.data() + offset);
}

// Offsets count from the stream's start, which must be the device's position 0. With 70000 bytes
// flushed, offset 70010 is byte 10 of the buffer, while offset 500 is rewritten on the device.
void BiffStream::Patch16(qint64 offset, quint16 value) {
    Q_ASSERT(offset >= 0 && offset + 2 <= Position());
    if (offset >= FFlushed) {
        qToLittleEndian(value, FBuffer.data() + (offset - FFlushed));
        return;
    }
    if (FFailed || !FDevice)
        return;
    char bytes[2];
    qToLittleEndian(value, bytes);
    // The last seek returns to the end of the flushed bytes, where the next piece must go.
    if (!FDevice->seek(offset) || !WriteFully(*FDevice, bytes, 2, FError) ||
        !FDevice->seek(FFlushed)) {
        if (FError.isEmpty())
            FError = FDevice->errorString();
        FFailed = true;
    }
}

// --- SharedStrings -----------------------------------------------------------------

quint32 SharedStrings::Add(const QString& text) {
    // Counts repeats too: adding "A", "B", "A" answers 0, 1, 0, with a total of 3 and two unique
    // strings.
    ++FTotal;
    const auto it = FIndex.constFind(text);
    if (it != FIndex.constEnd())
        return *it;
    const auto index = static_cast<quint32>(FStrings.size());
    FIndex.insert(text, index);
    FStrings.push_back(text);
    return index;
}

void WriteSharedStrings(BiffStream& out, const SharedStrings& strings) {
    const std::vector<QString>& list = strings.Strings();
    const auto unique = static_cast<quint32>(list.size());
    // Keeps the index to at most 128 buckets: 2000 strings give 16 per bucket, hence 125 buckets.
    const quint32 perBucket = std::max<quint32>(unique / 128 + 1, 8);

    Bytes extSst;
    extSst.U16(static_cast<quint16>(perBucket));

    quint16 type = record::Sst;
    qint64 recordStart = out.Position();
    Bytes rec;
    rec.U32(strings.Total()).U32(unique);
    // The first record is the Sst, each later one a Continue. The start is read after Record,
    // which moves the position.
    const auto flush = [&] {
        out.Record(type, rec);
        type = record::Continue;
        recordStart = out.Position();
        rec.Clear();
    };

    for (quint32 i = 0; i < unique; ++i) {
        const QString& s = list[i];
        // The string's header (count and option byte) and its first character
        // stay together in one record; a surrogate pair is never split.
        const qsizetype firstChar =
            s.isEmpty() ? 0 : (s.size() > 1 && s[0].isHighSurrogate() ? 4 : 2);
        if (rec.Size() + 3 + firstChar > MaxRecordData)
            flush();
        // Taken after the possible flush, so it points at the record that really holds the string:
        // its stream offset, then its offset within the record, header included. The first string
        // follows 8 bytes of counts, so the latter is 12.
        if (i % perBucket == 0) {
            extSst.U32(static_cast<quint32>(recordStart + 4 + rec.Size()));
            extSst.U16(static_cast<quint16>(4 + rec.Size()));
            extSst.U16(0);
        }
        rec.U16(static_cast<quint16>(s.size())).U8(HighByte);
        qsizetype done = 0;
        while (done < s.size()) {
            const qsizetype room = (MaxRecordData - rec.Size()) / 2;
            qsizetype n = std::min(room, s.size() - done);
            // With 7 bytes left, 3 units fit; if the third is a high surrogate, 2 are written and
            // the pair moves to the next record. A high surrogate ending the string is not held
            // back, or the loop would never finish.
            if (n > 0 && done + n < s.size() && s[done + n - 1].isHighSurrogate())
                --n;
            if (n == 0) {
                flush();
                rec.U8(HighByte); // the continued part's own option byte
                continue;
            }
            rec.Chars(s.mid(done, n));
            done += n;
        }
    }
    // Writes the remainder; with no strings, this is an Sst of just the two counts.
    flush();
    out.Record(record::ExtSst, extSst);
}

} // namespace lwreport::biff
