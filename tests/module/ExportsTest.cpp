// The built module library exports exactly one routine, Fxjjthbtz: read from
// the dynamic symbol table of the file itself.
#include <elf.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cstring>

namespace {

// The names of the defined, globally visible symbols of a 64-bit ELF shared
// object's dynamic symbol table.
QStringList DefinedDynamicSymbols(const QByteArray& image, QString& error) {
    QStringList names;
    if (image.size() < static_cast<qsizetype>(sizeof(Elf64_Ehdr)) ||
        std::memcmp(image.constData(), ELFMAG, SELFMAG) != 0 || image[EI_CLASS] != ELFCLASS64) {
        error = "not a 64-bit ELF file";
        return names;
    }
    const char* base = image.constData();
    const auto size = static_cast<std::size_t>(image.size());
    Elf64_Ehdr eh;
    std::memcpy(&eh, base, sizeof eh);
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
        eh.e_shoff + std::size_t(eh.e_shnum) * sizeof(Elf64_Shdr) > size) {
        error = "no usable section table";
        return names;
    }
    auto section = [&](std::size_t i) {
        Elf64_Shdr sh;
        std::memcpy(&sh, base + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
        return sh;
    };
    bool found = false;
    for (std::size_t i = 0; i < eh.e_shnum; ++i) {
        const Elf64_Shdr sh = section(i);
        if (sh.sh_type != SHT_DYNSYM)
            continue;
        found = true;
        const Elf64_Shdr strtab = section(sh.sh_link);
        if (sh.sh_offset + sh.sh_size > size || strtab.sh_offset + strtab.sh_size > size) {
            error = "symbol table out of the file";
            return names;
        }
        for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
            Elf64_Sym sym;
            std::memcpy(&sym, base + sh.sh_offset + off, sizeof sym);
            const int bind = ELF64_ST_BIND(sym.st_info);
            if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK))
                continue;
            if (sym.st_name >= strtab.sh_size)
                continue;
            names << QString::fromLatin1(base + strtab.sh_offset + sym.st_name);
        }
    }
    if (!found)
        error = "no dynamic symbol table";
    return names;
}

} // namespace

TEST(ModuleExports, ExactlyFxjjthbtz) {
    QFile file(QStringLiteral(LW_MODULE_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << LW_MODULE_FILE;
    QString error;
    const QStringList names = DefinedDynamicSymbols(file.readAll(), error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(names, QStringList{QStringLiteral("Fxjjthbtz")}) << names.join(' ').toStdString();
}
