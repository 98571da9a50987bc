// The built module library exports exactly one routine, Fxjjthbtz: read from
// the dynamic symbol table of the file itself, a 32-bit or a 64-bit ELF file.
#include <elf.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cstdint>
#include <cstring>

namespace {

// The ELF record types of one file class.
struct Elf32Types {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    using Sym = Elf32_Sym;
    static int Bind(unsigned char info) { return ELF32_ST_BIND(info); }
};
struct Elf64Types {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    using Sym = Elf64_Sym;
    static int Bind(unsigned char info) { return ELF64_ST_BIND(info); }
};

// The names of the defined, globally visible symbols of the dynamic symbol
// table. Offsets and sizes are checked in 64 bits so that no sum wraps.
template <typename Elf> QStringList DynamicSymbolsOf(const QByteArray& image, QString& error) {
    using Ehdr = typename Elf::Ehdr;
    using Shdr = typename Elf::Shdr;
    using Sym = typename Elf::Sym;
    QStringList names;
    const char* base = image.constData();
    const auto size = static_cast<std::uint64_t>(image.size());
    if (size < sizeof(Ehdr)) {
        error = "ELF header cut off";
        return names;
    }
    Ehdr eh;
    std::memcpy(&eh, base, sizeof eh);
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Shdr) ||
        std::uint64_t(eh.e_shoff) + std::uint64_t(eh.e_shnum) * sizeof(Shdr) > size) {
        error = "no usable section table";
        return names;
    }
    auto section = [&](std::uint64_t i) {
        Shdr sh;
        std::memcpy(&sh, base + eh.e_shoff + i * sizeof(Shdr), sizeof sh);
        return sh;
    };
    bool found = false;
    for (std::uint64_t i = 0; i < eh.e_shnum; ++i) {
        const Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        found = true;
        if (sh.sh_link >= eh.e_shnum) {
            error = "symbol table without its string table";
            return names;
        }
        const Shdr strtab = section(sh.sh_link);
        if (std::uint64_t(sh.sh_offset) + sh.sh_size > size ||
            std::uint64_t(strtab.sh_offset) + strtab.sh_size > size) {
            error = "symbol table out of the file";
            return names;
        }
        for (std::uint64_t off = 0; off + sizeof(Sym) <= sh.sh_size; off += sizeof(Sym)) {
            Sym sym;
            std::memcpy(&sym, base + sh.sh_offset + off, sizeof sym);
            const int bind = Elf::Bind(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK))
                continue;
            if (sym.st_name >= strtab.sh_size)
                continue;
            const char* name = base + strtab.sh_offset + sym.st_name;
            names << QString::fromLatin1(
                name, qsizetype(qstrnlen(name, std::size_t(strtab.sh_size - sym.st_name))));
        }
    }
    if (!found)
        error = "no dynamic symbol table";
    return names;
}

// The file's class (ELFCLASS32 or ELFCLASS64) and its exported names.
QStringList DefinedDynamicSymbols(const QByteArray& image, int& elfClass, QString& error) {
    elfClass = ELFCLASSNONE;
    if (image.size() < EI_NIDENT || std::memcmp(image.constData(), ELFMAG, SELFMAG) != 0) {
        error = "not an ELF file";
        return {};
    }
    elfClass = image[EI_CLASS];
    if (elfClass == ELFCLASS32)
        return DynamicSymbolsOf<Elf32Types>(image, error);
    if (elfClass == ELFCLASS64)
        return DynamicSymbolsOf<Elf64Types>(image, error);
    error = "neither a 32-bit nor a 64-bit ELF file";
    return {};
}

} // namespace

TEST(ModuleExports, ExactlyFxjjthbtz) {
    QFile file(QStringLiteral(LW_MODULE_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << LW_MODULE_FILE;
    QString error;
    int elfClass = ELFCLASSNONE;
    const QStringList names = DefinedDynamicSymbols(file.readAll(), elfClass, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // The module is built for the same word size as the test that loads it.
    EXPECT_EQ(elfClass, sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    EXPECT_EQ(names, QStringList{QStringLiteral("Fxjjthbtz")}) << names.join(' ').toStdString();
}
