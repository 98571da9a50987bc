/*
 * Writes a compound file strictly front to back, without seeking in the output. All sector counts
 * and positions are therefore worked out before the first byte, because the header already names
 * the directory, FAT and DIFAT sectors that come after the stream. The sections must then be
 * written in exactly that order and size, or the ids in the header and FAT would point at the
 * wrong sectors. Each write goes through SectorWriter, and the first failure ends the job with the
 * reason set.
 */
#include "CompoundFile.h"

#include "rtl/TargetFile.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <vector>

namespace lwreport {

namespace {

constexpr int SectorSize = 512;
constexpr int IdsPerSector = SectorSize / 4;        // FAT entries in a FAT sector
constexpr int HeaderDifatEntries = 109;             // FAT sector ids in the header
constexpr int IdsPerDifatSector = IdsPerSector - 1; // the last one links to the next
constexpr qint64 MiniStreamCutoff = 4096;

constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 NoStream = 0xFFFFFFFF;

void Put16(char* p, quint16 v) {
    qToLittleEndian(v, p);
}
void Put32(char* p, quint32 v) {
    qToLittleEndian(v, p);
}

// A directory entry (128 bytes) at p.
void PutEntry(char* p, const QString& name, quint8 type, quint32 child, quint32 start,
              quint64 size) {
    std::memset(p, 0, 128);
    // The name field has 64 bytes: 31 UTF-16 units and the terminating zero. Longer names are cut.
    const qsizetype n = std::min<qsizetype>(name.size(), 31);
    for (qsizetype i = 0; i < n; ++i)
        Put16(p + 2 * i, name[i].unicode());
    // The length is in bytes: "Workbook" gives (8 + 1) * 2 = 18.
    Put16(p + 0x40, static_cast<quint16>((n + 1) * 2)); // with the terminating zero
    p[0x42] = static_cast<char>(type);
    p[0x43] = 1; // black
    // No left or right sibling, as the root has a single child.
    Put32(p + 0x44, NoStream);
    Put32(p + 0x48, NoStream);
    Put32(p + 0x4C, child);
    Put32(p + 0x74, start);
    Put32(p + 0x78, static_cast<quint32>(size));
    Put32(p + 0x7C, static_cast<quint32>(size >> 32));
}

// An unused entry has type 0, but its three links must still say "none", since 0 would refer to
// the root entry.
void PutFreeEntry(char* p) {
    std::memset(p, 0, 128);
    Put32(p + 0x44, NoStream);
    Put32(p + 0x48, NoStream);
    Put32(p + 0x4C, NoStream);
}

class SectorWriter {
public:
    SectorWriter(QIODevice& out, QString& reason) : FOut(out), FReason(reason) {}

    bool Write(const char* data, qint64 size) { return WriteFully(FOut, data, size, FReason); }
    bool Zeros(qint64 size) {
        static const char zeros[SectorSize] = {};
        while (size > 0) {
            const qint64 n = std::min<qint64>(size, SectorSize);
            if (!Write(zeros, n))
                return false;
            size -= n;
        }
        return true;
    }

private:
    QIODevice& FOut;
    QString& FReason;
};

} // namespace

// When this returns false after writing has begun, out is left with an incomplete document.
bool WriteCompoundFile(QIODevice& out, const QString& streamName, const QByteArray& prefix,
                       QIODevice* rest, qint64 restSize, QString& reason) {
    const qint64 contentSize = prefix.size() + restSize;
    const qint64 streamSize = std::max(contentSize, MiniStreamCutoff);
    // Rounds up to whole sectors: 5,000 bytes take 10, the minimum of 4,096 takes 8.
    const qint64 streamSectors = (streamSize + SectorSize - 1) / SectorSize;

    // Enough FAT sectors to map every sector, their own and the DIFAT's included.
    qint64 fatSectors = 1, difatSectors = 0;
    // Adding FAT sectors raises the total they must map, so the count is repeated until it holds.
    // With 127 stream sectors, one FAT sector makes 129 in all, which needs two; two make 130,
    // which still fit.
    for (;;) {
        difatSectors =
            fatSectors > HeaderDifatEntries
                ? (fatSectors - HeaderDifatEntries + IdsPerDifatSector - 1) / IdsPerDifatSector
                : 0;
        const qint64 total = streamSectors + 1 + fatSectors + difatSectors;
        const qint64 needed = (total + IdsPerSector - 1) / IdsPerSector;
        if (needed <= fatSectors)
            break;
        fatSectors = needed;
    }
    const qint64 totalSectors = streamSectors + 1 + fatSectors + difatSectors;
    // Ids near the top of the 32-bit range are reserved for markers such as EndOfChain. Checking
    // here, before any output, also keeps the casts below from losing bits.
    if (totalSectors >= qint64(0xFFFFFFFA)) {
        reason = QStringLiteral("文件过大");
        return false;
    }
    const auto dirSector = static_cast<quint32>(streamSectors);
    const auto firstFat = static_cast<quint32>(streamSectors + 1);
    const auto firstDifat = static_cast<quint32>(streamSectors + 1 + fatSectors);

    SectorWriter w(out, reason);

    // Header.
    char header[SectorSize];
    std::memset(header, 0, sizeof header);
    static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header, signature, 8);
    Put16(header + 0x18, 0x003E); // minor version
    Put16(header + 0x1A, 0x0003); // major version 3
    Put16(header + 0x1C, 0xFFFE); // little-endian
    Put16(header + 0x1E, 9);      // 2^9 = 512-byte sectors
    Put16(header + 0x20, 6);      // 2^6 = 64-byte mini sectors
    Put32(header + 0x2C, static_cast<quint32>(fatSectors));
    Put32(header + 0x30, dirSector);
    Put32(header + 0x38, static_cast<quint32>(MiniStreamCutoff));
    Put32(header + 0x3C, EndOfChain); // no mini FAT
    Put32(header + 0x40, 0);
    Put32(header + 0x44, difatSectors ? firstDifat : EndOfChain);
    Put32(header + 0x48, static_cast<quint32>(difatSectors));
    // Header slots without a FAT sector must read as free, because 0 is a real sector id.
    for (int i = 0; i < HeaderDifatEntries; ++i)
        Put32(header + 0x4C + 4 * i,
              i < fatSectors ? firstFat + static_cast<quint32>(i) : FreeSect);
    if (!w.Write(header, SectorSize))
        return false;

    // The stream.
    if (!w.Write(prefix.constData(), prefix.size()))
        return false;
    std::vector<char> buffer(1 << 16);
    for (qint64 left = restSize; left > 0;) {
        const qint64 n =
            rest ? rest->read(buffer.data(), std::min<qint64>(left, qint64(buffer.size()))) : -1;
        // An early end of the data is a failure like a read error, because the layout already
        // counts on restSize bytes. A null rest with bytes still due ends here too.
        if (n <= 0) {
            reason = QStringLiteral("无法读取临时文件：%1")
                         .arg(rest ? rest->errorString() : QStringLiteral("没有数据"));
            return false;
        }
        if (!w.Write(buffer.data(), n))
            return false;
        left -= n;
    }
    // Fills the last sector, and a short stream up to the minimum: 1,000 bytes of content are
    // followed by 3,096 zeros.
    if (!w.Zeros(streamSectors * SectorSize - contentSize))
        return false;

    // Directory: the root, the stream, two free entries.
    char dir[SectorSize];
    // Type 5 is the root; its child 1 is the index of the stream's entry, written next.
    PutEntry(dir, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // Records the padded size: a size under the 4,096 cutoff would send readers to a mini stream
    // that does not exist.
    PutEntry(dir + 128, streamName, 2, NoStream, 0, static_cast<quint64>(streamSize));
    PutFreeEntry(dir + 256);
    PutFreeEntry(dir + 384);
    if (!w.Write(dir, SectorSize))
        return false;

    // FAT, one sector at a time.
    char sector[SectorSize];
    qint64 id = 0;
    for (qint64 s = 0; s < fatSectors; ++s) {
        // The id runs on across FAT sectors, as entry number id describes sector id. Entries past
        // the last sector stay free.
        for (int i = 0; i < IdsPerSector; ++i, ++id) {
            quint32 v = FreeSect;
            // Each stream sector points to the following one; the last one and the single
            // directory sector end their chains.
            if (id < streamSectors - 1)
                v = static_cast<quint32>(id + 1);
            else if (id == streamSectors - 1 || id == dirSector)
                v = EndOfChain;
            else if (id >= firstFat && id < firstDifat)
                v = FatSect;
            else if (id >= firstDifat && id < totalSectors)
                v = DifSect;
            Put32(sector + 4 * i, v);
        }
        if (!w.Write(sector, SectorSize))
            return false;
    }

    // DIFAT: the FAT sector ids past the header's, chained.
    qint64 fatIndex = HeaderDifatEntries;
    for (qint64 s = 0; s < difatSectors; ++s) {
        // With 300 FAT sectors the header lists 0 to 108, the first DIFAT sector 109 to 235, and
        // the second 236 to 299 followed by 63 free slots.
        for (int i = 0; i < IdsPerDifatSector; ++i, ++fatIndex)
            Put32(sector + 4 * i,
                  fatIndex < fatSectors ? firstFat + static_cast<quint32>(fatIndex) : FreeSect);
        Put32(sector + 4 * IdsPerDifatSector,
              s + 1 < difatSectors ? firstDifat + static_cast<quint32>(s + 1) : EndOfChain);
        if (!w.Write(sector, SectorSize))
            return false;
    }
    return true;
}

} // namespace lwreport
