#pragma once
// Helpers shared by the fuzz targets: reading the fuzzer's bytes as texts and
// parts, and stopping loudly when a checked property fails (the fuzzer and
// the replay program both treat an abort as a finding).

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

// The bytes as UTF-8 text (malformed sequences become replacement
// characters, as any text from outside would).
inline QString Utf8(const std::uint8_t* data, std::size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QByteArray Bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The text cut at `separator` into at most `parts` pieces (the last piece
// keeps any further separators).
inline std::vector<QString> Split(const QString& text, QChar separator, int parts) {
    std::vector<QString> result;
    qsizetype from = 0;
    while (static_cast<int>(result.size()) + 1 < parts) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0)
            break;
        result.push_back(text.mid(from, at - from));
        from = at + 1;
    }
    result.push_back(text.mid(from));
    return result;
}

// A property that every input must keep does not hold: report and abort.
// Control characters of the detail other than line feeds show as \xNN.
[[noreturn]] inline void Violated(const char* what, const QString& detail = QString()) {
    QString shown;
    for (QChar c : detail)
        shown += c.unicode() < 0x20 && c != u'\n'
                     ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'))
                     : QString(c);
    std::fprintf(stderr, "fuzz: property violated: %s\n%s\n", what, shown.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

inline void Check(bool condition, const char* what, const QString& detail = QString()) {
    if (!condition)
        Violated(what, detail);
}

} // namespace fuzz
