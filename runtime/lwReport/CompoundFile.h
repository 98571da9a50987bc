#pragma once
// An OLE2 compound document (Compound File Binary format, version 3: 512-byte
// sectors) holding one stream, as the container of an Excel 97-2003 workbook
// ("Workbook").
//
// The layout is fixed and simple: the header, then the stream in consecutive
// sectors from sector 0, then the directory sector (the root entry and the
// stream's entry), then the FAT sectors, then the DIFAT sectors that list the
// FAT sectors beyond the header's 109. A stream shorter than 4,096 bytes is
// padded with zeros to that size, so that it lives in regular sectors and the
// file needs no mini stream.

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace lwreport {

// Writes the document to out at its current position. The stream's content
// is prefix followed by restSize bytes read from rest (from its current
// position; rest may be null when restSize is 0). False with the device's
// reason when a write or read fails.
bool WriteCompoundFile(QIODevice& out, const QString& streamName, const QByteArray& prefix,
                       QIODevice* rest, qint64 restSize, QString& reason);

} // namespace lwreport
