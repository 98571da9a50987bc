/*
 * Reads a whole ELF file into memory and extracts the symbols it defines for others.
 * ReadElfExports checks the identification bytes and picks the record types by file class.
 * ReadSymbols then walks the section table to the dynamic symbol table, takes names from the
 * linked string table, and finds each symbol's bytes through the section loaded at its address.
 * Failures are reported as text in Error, not thrown. ReturnsPoppingArguments works on code bytes
 * collected this way.
 */
#include "ElfExports.h"

#include <elf.h>

#include <QFile>
#include <cstdint>
#include <cstring>

namespace {

// The ELF record types of one file class.
struct Elf32Types {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    // The binding is the high half of the info byte: 0x12 gives 1, STB_GLOBAL.
    static int Bind(unsigned char info) { return ELF32_ST_BIND(info); }
};
struct Elf64Types {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    static int Bind(unsigned char info) { return ELF64_ST_BIND(info); }
};

// The exported symbols of the dynamic symbol table with their code. Offsets
// and sizes are checked in 64 bits so that no sum wraps.
template <typename Elf> void ReadSymbols(const QByteArray& image, TElfExports& out) {
    using Ehdr = typename Elf::Ehdr;
    using Shdr = typename Elf::Shdr;
    using Sym = typename Elf::Sym;
    const char* base = image.constData();
    const auto size = static_cast<std::uint64_t>(image.size());
    if (size < sizeof(Ehdr)) {
        out.Error = QStringLiteral("ELF header cut off");
        return;
    }
    // The header is copied out because the byte array promises no alignment for the ELF structs;
    // the section and symbol records below are copied for the same reason.
    Ehdr eh;
    std::memcpy(&eh, base, sizeof eh);
    // Everything after this indexes the section table with a stride of sizeof(Shdr), so a file
    // with another entry size is refused instead of being read out of step.
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Shdr) ||
        std::uint64_t(eh.e_shoff) + std::uint64_t(eh.e_shnum) * sizeof(Shdr) > size) {
        out.Error = QStringLiteral("no usable section table");
        return;
    }
    auto section = [&](std::uint64_t i) {
        Shdr sh;
        std::memcpy(&sh, base + eh.e_shoff + i * sizeof(Shdr), sizeof sh);
        return sh;
    };
    // The bytes at a loaded address, from the section of the file holding it.
    auto codeAt = [&](std::uint64_t address, std::uint64_t length) {
        for (std::uint64_t i = 0; i < eh.e_shnum; ++i) {
            const Shdr sh = section(i);
            // The requested range has to lie wholly within one loaded section. Sections that
            // occupy no file space, such as .bss, are not SHT_PROGBITS, so their symbols get empty
            // code.
            if (sh.sh_type != SHT_PROGBITS || !(sh.sh_flags & SHF_ALLOC) || address < sh.sh_addr ||
                address + length > std::uint64_t(sh.sh_addr) + sh.sh_size)
                continue;
            // Turns a load address into a file position: with a section at address 0x1000 and
            // offset 0x400, address 0x1010 is read at 0x410.
            const std::uint64_t offset = sh.sh_offset + (address - sh.sh_addr);
            if (offset + length > size)
                return QByteArray();
            return QByteArray(base + offset, qsizetype(length));
        }
        return QByteArray();
    };
    bool found = false;
    for (std::uint64_t i = 0; i < eh.e_shnum; ++i) {
        const Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        found = true;
        // sh_link is the index of the string table's section, so it is checked before section()
        // uses it.
        if (sh.sh_link >= eh.e_shnum) {
            out.Error = QStringLiteral("symbol table without its string table");
            return;
        }
        const Shdr strtab = section(sh.sh_link);
        if (std::uint64_t(sh.sh_offset) + sh.sh_size > size ||
            std::uint64_t(strtab.sh_offset) + strtab.sh_size > size) {
            out.Error = QStringLiteral("symbol table out of the file");
            return;
        }
        // A trailing piece shorter than one record is ignored.
        for (std::uint64_t off = 0; off + sizeof(Sym) <= sh.sh_size; off += sizeof(Sym)) {
            Sym sym;
            std::memcpy(&sym, base + sh.sh_offset + off, sizeof sym);
            const int bind = Elf::Bind(sym.st_info);
            // Undefined entries are the library's imports, and local ones are not visible to other
            // modules.
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK))
                continue;
            if (sym.st_name >= strtab.sh_size)
                continue;
            const char* name = base + strtab.sh_offset + sym.st_name;
            TElfExport symbol;
            // The length is capped at the end of the string table, so a name without a terminator
            // stops there: offset 90 in a table of 100 bytes yields at most 10 characters.
            symbol.Name = QString::fromLatin1(
                name, qsizetype(qstrnlen(name, std::size_t(strtab.sh_size - sym.st_name))));
            symbol.Code = codeAt(sym.st_value, sym.st_size);
            out.Symbols << symbol;
        }
    }
    if (!found)
        out.Error = QStringLiteral("no dynamic symbol table");
}

} // namespace

QStringList TElfExports::Names() const {
    QStringList names;
    for (const TElfExport& symbol : Symbols)
        names << symbol.Name;
    return names;
}

// The pointer refers into Symbols, so it lasts only while this object lives and its list is
// unchanged. With duplicate names the first one wins.
const TElfExport* TElfExports::Find(const QString& name) const {
    for (const TElfExport& symbol : Symbols)
        if (symbol.Name == name)
            return &symbol;
    return nullptr;
}

TElfExports ReadElfExports(const QString& fileName) {
    TElfExports out;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        out.Error = QStringLiteral("cannot open ") + fileName;
        return out;
    }
    const QByteArray image = file.readAll();
    // The size test comes first, so both the magic comparison and the EI_CLASS index below stay
    // within the data.
    if (image.size() < EI_NIDENT || std::memcmp(image.constData(), ELFMAG, SELFMAG) != 0) {
        out.Error = QStringLiteral("not an ELF file");
        return out;
    }
    out.Class = image[EI_CLASS];
    if (out.Class == ELFCLASS32)
        ReadSymbols<Elf32Types>(image, out);
    else if (out.Class == ELFCLASS64)
        ReadSymbols<Elf64Types>(image, out);
    else
        out.Error = QStringLiteral("neither a 32-bit nor a 64-bit ELF file");
    return out;
}

bool ReturnsPoppingArguments(const QByteArray& code, int argumentBytes) {
    // The operand is stored low byte first: 8 argument bytes give C2 08 00, and 260 give C2 04 01.
    const char ret[] = {'\xC2', char(argumentBytes & 0xFF), char((argumentBytes >> 8) & 0xFF)};
    return code.contains(QByteArray(ret, sizeof ret));
}
