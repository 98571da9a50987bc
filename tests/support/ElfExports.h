#pragma once
// The routines a built shared library exports, read from the ELF file itself
// (a 32-bit or a 64-bit one): the defined, globally visible symbols of its
// dynamic symbol table, each with the bytes of its code.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TElfExport {
    QString Name;
    QByteArray Code; // empty when the symbol's bytes are not in the file
};

struct TElfExports {
    int Class = 0; // ELFCLASS32 or ELFCLASS64; 0 when the file does not read
    QList<TElfExport> Symbols;
    QString Error; // empty when the file read

    QStringList Names() const;
    const TElfExport* Find(const QString& name) const;
};

TElfExports ReadElfExports(const QString& fileName);

// Whether `code` returns with `ret N` for N == `argumentBytes` (x86: C2 imm16),
// the return of a routine in the standard call convention that removes its
// own arguments from the stack; cdecl routines return with a plain `ret`.
bool ReturnsPoppingArguments(const QByteArray& code, int argumentBytes);
