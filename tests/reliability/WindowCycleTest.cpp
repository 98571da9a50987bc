// The leak cycle: the window created, shown, queried (about 50 rows) and
// freed many times in one process. LeakSanitizer checks at exit in the
// sanitizer build that nothing was left; here the resident memory after the
// first 100 cycles and at the end is printed, and its growth must stay
// within a bound (a memory check, not a timing one). `make test` runs 1,000
// cycles, `make bench` 5,000 (LW_LEAK_CYCLES).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <malloc.h>

#include "ModalDialogWatcher.h"
#include "ReliabilityHost.h"
#include "data/DB.h"
#include "grid/DBGridEh.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/Messages.h"
#include "vcl/Screen.h"

namespace {

#ifdef LW_SANITIZED_BUILD
constexpr int Cycles = 200; // the sanitizers make a cycle about ten times slower
// AddressSanitizer keeps freed blocks in its quarantine (256 MB), so resident
// memory grows there without a leak; LeakSanitizer is the check in that build.
constexpr qint64 GrowthBound = 64 * 1048576;
constexpr qint64 HeapBound(int) {
    return GrowthBound;
}
#else
constexpr int Cycles = 1000;
constexpr qint64 GrowthBound = 20 * 1048576;
// Heap in use may move by a little fragmentation, never by a share of each
// window: a fixed 2 MB and 512 bytes a cycle (a window kept by something
// that outlives it, such as the style's pixmap cache under keys new for each
// window, costs kilobytes a cycle).
constexpr qint64 HeapBound(int cycles) {
    return 2 * 1048576 + 512LL * cycles;
}
#endif
constexpr int Baseline = 100;

// Resident memory and heap in use, measured after emptying Qt's pixmap cache
// (the style keeps drawn title sections and icons there, under keys that are
// new for every window, up to its limit of 10 MB) and giving free heap pages
// back to the system: what is left is what the process holds.
struct TMemory {
    qint64 Resident;
    qint64 HeapInUse;
};
TMemory Measure() {
    QPixmapCache::clear();
    malloc_trim(0);
    return {ResidentBytes(), static_cast<qint64>(mallinfo2().uordblks)};
}

TEST(WindowCycleTest, CreateShowQueryFreeLeavesMemoryFlat) {
    ASSERT_NE(ModuleEntry(), nullptr);
    // LW_LEAK_CYCLES runs more cycles by hand, printing the figure every 1000.
    const int cycles = qEnvironmentVariableIsSet("LW_LEAK_CYCLES")
                           ? std::max(Baseline, qEnvironmentVariableIntValue("LW_LEAK_CYCLES"))
                           : Cycles;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TFaultyService service;
    for (int i = 0; i < 50; ++i) {
        TLedgerTestRow row;
        row.Book = 1 + 2 * (i % 2);
        row.Date = QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate);
        row.Amount = 1.5 + i;
        service.Rows << row;
    }
    RegisterTestHost(service, dir.filePath(QStringLiteral("host.ini")),
                     QStringLiteral(LW_RUNTIME_DIR));
    ModalDialogWatcher watcher;
    TMemory atBaseline{};
    // What exists in the process besides the windows: the same at the end.
    struct TObjects {
        qsizetype Widgets, AppChildren;
        int Owned, Forms;
        bool operator==(const TObjects&) const = default;
    };
    const auto objects = [] {
        return TObjects{QApplication::allWidgets().size(), qApp->children().size(),
                        Application->ComponentCount(), Screen->FormCount()};
    };
    TObjects atStart{};
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        TForm* window = ModuleEntry()(L"", 0, nullptr);
        ASSERT_NE(window, nullptr);
        window->resize(870, 500);
        window->Perform(WM_MODULECOMMAND, MC_SELECTBOOKS, 3);
        window->Show();
        QCoreApplication::processEvents();
        TDBGridEh* grid = GridOf(FirstFrame(window));
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->DataSource()->DataSet(), nullptr);
        ASSERT_EQ(grid->DataSource()->DataSet()->RecordCount(), 50);
        window->Free();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (cycle == 1)
            atStart = objects();
        if (cycle == Baseline)
            atBaseline = Measure();
        if (cycle % 1000 == 0 && cycle < cycles) {
            const TMemory now = Measure();
            std::printf("[ leak cycle ] resident memory %.1f MB, heap in use %.1f MB after cycle "
                        "%d\n",
                        now.Resident / 1048576.0, now.HeapInUse / 1048576.0, cycle);
        }
    }
    const TMemory atEnd = Measure();
    const TObjects left = objects();
    std::printf("[ leak cycle ] widgets %lld/%lld, application children %lld/%lld, owned by the "
                "application %d/%d, forms %d/%d (after cycle 1 / at the end)\n",
                static_cast<long long>(atStart.Widgets), static_cast<long long>(left.Widgets),
                static_cast<long long>(atStart.AppChildren),
                static_cast<long long>(left.AppChildren), atStart.Owned, left.Owned, atStart.Forms,
                left.Forms);
    EXPECT_TRUE(left == atStart) << "objects are left behind by the cycles";
    ClearHostServices();
    EXPECT_EQ(service.QueryCount, cycles);
    EXPECT_EQ(watcher.Count(), 0);
    const auto mb = [](qint64 bytes) {
        return bytes / 1048576.0;
    };
    std::printf("[ leak cycle ] %d cycles: resident memory %.1f MB after cycle %d, %.1f MB after "
                "cycle %d (growth %.2f MB); heap in use %.1f MB -> %.1f MB (growth %.2f MB)\n",
                cycles, mb(atBaseline.Resident), Baseline, mb(atEnd.Resident), cycles,
                mb(atEnd.Resident - atBaseline.Resident), mb(atBaseline.HeapInUse),
                mb(atEnd.HeapInUse), mb(atEnd.HeapInUse - atBaseline.HeapInUse));
    ASSERT_GT(atBaseline.Resident, 0);
    EXPECT_LT(atEnd.Resident - atBaseline.Resident, GrowthBound) << "resident memory keeps growing";
    EXPECT_LT(atEnd.HeapInUse - atBaseline.HeapInUse, HeapBound(cycles - Baseline))
        << "heap in use keeps growing";
}

} // namespace
