// The built module library exports exactly one routine, Fxjjthbtz, in the
// standard call convention on 32-bit x86: read from the file itself, a 32-bit
// or a 64-bit ELF file.
#include <elf.h>
#include <gtest/gtest.h>

#include "ElfExports.h"

TEST(ModuleExports, ExactlyFxjjthbtz) {
    const TElfExports exports = ReadElfExports(QStringLiteral(LW_MODULE_FILE));
    ASSERT_TRUE(exports.Error.isEmpty()) << exports.Error.toStdString();
    // The module is built for the same word size as the test that loads it.
    EXPECT_EQ(exports.Class, sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32);
    EXPECT_EQ(exports.Names(), QStringList{QStringLiteral("Fxjjthbtz")})
        << exports.Names().join(' ').toStdString();
}

// On 32-bit x86 the routine removes its three 4-byte arguments itself
// (`ret 12`), as a host calling it through a stdcall pointer expects; a cdecl
// routine would leave them and unbalance the host's stack.
TEST(ModuleExports, FxjjthbtzUsesTheStandardCallConventionOn32BitX86) {
#if !defined(__i386__)
    GTEST_SKIP() << "one calling convention only on this target";
#else
    const TElfExports exports = ReadElfExports(QStringLiteral(LW_MODULE_FILE));
    ASSERT_TRUE(exports.Error.isEmpty()) << exports.Error.toStdString();
    const TElfExport* entry = exports.Find(QStringLiteral("Fxjjthbtz"));
    ASSERT_NE(entry, nullptr);
    ASSERT_FALSE(entry->Code.isEmpty());
    EXPECT_TRUE(ReturnsPoppingArguments(entry->Code, 12)) << entry->Code.toHex().toStdString();
#endif
}
