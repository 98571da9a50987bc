// Fuzz target: the INI access of lwLib on any file bytes (code page 936, or
// UTF-8 after a byte-order mark). The input is the file; it is written to a
// temporary folder of the target's own. Properties checked:
// - ReadIniValue never fails, whatever the bytes, for integers, Booleans and
//   texts, for fixed names and for the first section and key of the file;
// - WriteIniValue either fails with EIniFileException and leaves the file's
//   bytes as they were, or the key then reads as the value written and every
//   other key read reads as before.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "lwlib/lwIni.h"

namespace {

const QString& FilePath() {
    // In memory where the system offers it: every input is written and read
    // several times.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/lwfuzz-ini-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/lwfuzz-ini-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("settings.ini"));
    return path;
}

void Store(const QByteArray& bytes) {
    QFile file(FilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fuzz::Violated("the temporary file can be written", FilePath());
}

QByteArray Load() {
    QFile file(FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

using Name = std::pair<QString, QString>; // section, key

// The first section header and the first key line of the text, as rough
// guesses of names the file holds.
void Guess(const QString& text, std::vector<Name>& names) {
    QString section;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[') && line.contains(u']')) {
            section = line.mid(1, line.indexOf(u']') - 1).trimmed();
        } else if (line.contains(u'=') && !line.startsWith(u';') && !line.startsWith(u'#')) {
            const QString key = line.left(line.indexOf(u'=')).trimmed();
            if (!key.isEmpty()) {
                names.emplace_back(section, key);
                if (names.size() >= 6)
                    return;
            }
        }
    }
}

QString Fold(const QString& name) {
    QString folded = name;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return folded;
}

const QString kMissing = QStringLiteral("\x01missing");

QString ReadText(const Name& name) {
    QString value = kMissing;
    ReadIniValue(FilePath(), name.first, name.second, value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    Store(bytes);

    std::vector<Name> names = {{QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep")},
                               {QStringLiteral("lwFxjjthbtz"), QStringLiteral("SelectOption")},
                               {QString(), QStringLiteral("key")}};
    Guess(bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3))
                                           : QStringDecoder("GBK").decode(bytes),
          names);
    // Guess with the UTF-8 reading as well: it finds ASCII names in either code page.
    Guess(QString::fromUtf8(bytes), names);

    std::vector<QString> before;
    for (const Name& name : names) {
        int number = -7;
        bool flag = true;
        ReadIniValue(FilePath(), name.first, name.second, number);
        ReadIniValue(FilePath(), name.first, name.second, flag);
        before.push_back(ReadText(name));
    }

    static const QString kValues[] = {QStringLiteral("1"),
                                      QStringLiteral("0"),
                                      QString::fromUtf8("风险金计提"),
                                      QStringLiteral("a=b;c [x]"),
                                      QString(),
                                      QString::fromUtf8("\xF0\x9F\x98\x80"),
                                      QStringLiteral(" blank"),
                                      QStringLiteral("$1F"),
                                      QString(QChar(0xFEFF)) + QStringLiteral("x")};
    // The last byte picks the value and the key: a new key in a new or
    // existing section, or the first key found in the file.
    constexpr unsigned kValueCount = sizeof kValues / sizeof kValues[0];
    const unsigned pick = size ? data[size - 1] : 0;
    const QString& value = kValues[pick % kValueCount];
    const unsigned where = pick / kValueCount % 3;
    const Name target = where == 2 && names.size() > 3 ? names[3] : names[where];

    try {
        WriteIniValue(FilePath(), target.first, target.second, Variant(value));
    } catch (const EIniFileException&) {
        fuzz::Check(Load() == bytes, "a refused write leaves the file as it was");
        return 0;
    }
    fuzz::Check(ReadText(target) == value, "a written value reads back",
                target.first + u'/' + target.second + u'=' + value);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool same = Fold(names[i].first) == Fold(target.first) &&
                          Fold(names[i].second) == Fold(target.second);
        if (!same)
            fuzz::Check(ReadText(names[i]) == before[i], "a write leaves other keys",
                        names[i].first + u'/' + names[i].second + QStringLiteral(": \"") +
                            before[i] + QStringLiteral("\" -> \"") + ReadText(names[i]) +
                            QStringLiteral("\" after writing ") + target.first + u'/' +
                            target.second + u'=' + value);
    }
    return 0;
}
