#pragma once
// BIFF8 records, the content of an Excel 97-2003 workbook stream: a record is
// a 2-byte type, a 2-byte length and at most 8,224 bytes of data, all
// little-endian; texts are Unicode strings (a character count, an option
// byte, the characters), written here always as UTF-16 (the option byte's
// "high byte" flag set) so every script round-trips.
//
// BiffStream collects records in a buffer, and passes them on to a device as
// the buffer fills when it has one (the sheets, which can be large), or keeps
// them all (the workbook globals, which need patching once the sheets'
// positions are known). SharedStrings is the shared-string table that text
// cells refer to by index; WriteSharedStrings writes it as SST, CONTINUE and
// EXTSST records.

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QtEndian>
#include <vector>

namespace lwreport::biff {

constexpr int MaxRecordData = 8224;

namespace record {
constexpr quint16 Bof = 0x0809;
constexpr quint16 Eof = 0x000A;
constexpr quint16 CodePage = 0x0042;
constexpr quint16 Window1 = 0x003D;
constexpr quint16 DateMode = 0x0022;
constexpr quint16 Font = 0x0031;
constexpr quint16 Format = 0x041E;
constexpr quint16 Xf = 0x00E0;
constexpr quint16 Style = 0x0293;
constexpr quint16 BoundSheet = 0x0085;
constexpr quint16 Sst = 0x00FC;
constexpr quint16 Continue = 0x003C;
constexpr quint16 ExtSst = 0x00FF;
constexpr quint16 Dimensions = 0x0200;
constexpr quint16 ColInfo = 0x007D;
constexpr quint16 LabelSst = 0x00FD;
constexpr quint16 Number = 0x0203;
constexpr quint16 BoolErr = 0x0205;
constexpr quint16 Window2 = 0x023E;
constexpr quint16 Pane = 0x0041;
constexpr quint16 Selection = 0x001D;
constexpr quint16 MergedCells = 0x00E5;
constexpr quint16 WsBool = 0x0081;
constexpr quint16 Setup = 0x00A1;
constexpr quint16 SupBook = 0x01AE;
constexpr quint16 ExternSheet = 0x0017;
constexpr quint16 Name = 0x0018;
} // namespace record

// Record data under construction.
class Bytes {
public:
    Bytes& U8(quint8 v) {
        FData.append(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        FData.append(b, 2);
        return *this;
    }
    Bytes& U32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        FData.append(b, 4);
        return *this;
    }
    Bytes& F64(double v) {
        char b[8];
        qToLittleEndian(v, b);
        FData.append(b, 8);
        return *this;
    }
    // The characters alone, UTF-16LE.
    Bytes& Chars(const QString& s);
    // A string with an 8-bit character count (font and sheet names).
    Bytes& ShortString(const QString& s);
    // A string with a 16-bit character count.
    Bytes& String(const QString& s);

    const QByteArray& Data() const { return FData; }
    qsizetype Size() const { return FData.size(); }
    void Clear() { FData.clear(); }

private:
    QByteArray FData;
};

class BiffStream {
public:
    // With a device, the records go to it (from its current position) as the
    // buffer fills; without one they stay in Data().
    explicit BiffStream(QIODevice* device = nullptr);

    // Offset of the next record from the start of the stream.
    qint64 Position() const { return FFlushed + FBuffer.size(); }

    void Record(quint16 type, const QByteArray& data);
    void Record(quint16 type, const Bytes& data) { Record(type, data.Data()); }

    // Cell records, the bulk of a sheet.
    void Number(quint16 row, quint16 col, quint16 xf, double value);
    void LabelSst(quint16 row, quint16 col, quint16 xf, quint32 index);
    void Boolean(quint16 row, quint16 col, quint16 xf, bool value);

    // Writes the buffer to the device; false (and keeps the reason) once a
    // write has failed.
    bool Flush();
    bool Failed() const { return FFailed; }
    const QString& ErrorString() const { return FError; }

    // Without a device: the records written, and an in-place change of a
    // 32-bit value at an offset.
    const QByteArray& Data() const { return FBuffer; }
    void Patch32(qint64 offset, quint32 value);
    // An in-place change of a 16-bit value at an offset of the stream, in the
    // buffer or, once flushed, on the device (which must be seekable; the
    // stream began at the device's position 0). A failure counts as a failed
    // write.
    void Patch16(qint64 offset, quint16 value);

private:
    char* Grow(qsizetype n);

    QIODevice* FDevice;
    QByteArray FBuffer;
    qint64 FFlushed = 0;
    bool FFailed = false;
    QString FError;
};

// The distinct texts in order of first use, and how many cells refer to them.
class SharedStrings {
public:
    quint32 Add(const QString& text);
    quint32 Total() const { return FTotal; }
    const std::vector<QString>& Strings() const { return FStrings; }

private:
    QHash<QString, quint32> FIndex;
    std::vector<QString> FStrings;
    quint32 FTotal = 0;
};

// The SST record with as many CONTINUE records as its strings need (a string
// split between records carries on after an option byte of its own), then
// the EXTSST record that indexes it.
void WriteSharedStrings(BiffStream& out, const SharedStrings& strings);

} // namespace lwreport::biff
