// The row store's and the cursor's invariants, checked by LW_ASSERT in the
// Debug and sanitizer builds: a read past the rows, a column past the
// columns or a view position past the view stops the process instead of
// reading whatever lies there.
#include <gtest/gtest.h>

#include "DataFixtures.h"
#include "rtl/Assert.h"

namespace {

#if LW_ASSERTIONS_ON
TEST(DataInvariants, ReadsOutsideTheRowsColumnsOrViewAbort) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::shared_ptr<RowStore> store = SampleStore();
    const RecordsetPtr rs = Recordset::Create(store);
    rs->SetFilter(QStringLiteral("ID > 4"));
    ASSERT_EQ(rs->RecordCount(), 2);
    const std::size_t rows = store->RowCount();
    const struct {
        const char* What;
        std::function<void()> Read;
    } cases[] = {
        {"row < FInts.size",
         [&] {
             (void)store->Column(0).Int(rows);
         }},
        {"row < FCount",
         [&] {
             (void)store->Column(2).Number(rows + 1);
         }},
        {"row \\+ 1 < FOffsets.size",
         [&] {
             (void)store->Column(1).Text(rows);
         }},
        {"column < ColumnCount",
         [&] {
             (void)store->Column(store->ColumnCount());
         }},
        {"\\(position\\) <= ViewSize\\(\\)",
         [&] {
             (void)rs->RowAt(3);
         }},
        {"position >= 1",
         [&] {
             (void)rs->RowAt(0);
         }},
        {"i < Count",
         [&] {
             (void)rs->View().Row(2);
         }},
    };
    for (const auto& c : cases)
        EXPECT_DEATH(c.Read(), c.What) << c.What;
    // Within bounds nothing stops.
    EXPECT_EQ(store->Column(0).Int(rows - 1), 6);
    EXPECT_EQ(rs->View().Row(1), 5u);
}
#endif

} // namespace
