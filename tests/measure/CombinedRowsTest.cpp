#include "measure/CombinedRows.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Cells = std::vector<std::optional<double>>;
constexpr std::nullopt_t _ = std::nullopt;

// Three meters A, B, C; then B/A and A+C. Interval 100 ms.
CombinedRows ThreeMeters() { return CombinedRows(3, {{DerivedKind::Ratio, 0, 1}, {DerivedKind::Sum, 0, 2}}, 100); }

void ExpectRow(const CombinedRow& row, std::int64_t startMs, const Cells& cells) {
    SCOPED_TRACE(startMs);
    EXPECT_EQ(row.startMs, startMs);
    ASSERT_EQ(row.cells.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(row.cells[i].has_value(), cells[i].has_value()) << "cell " << i;
        if (cells[i]) {
            EXPECT_DOUBLE_EQ(*row.cells[i], *cells[i]) << "cell " << i;
        }
    }
}

TEST(CombinedRowsTest, EachRowHoldsEachMetersLatestReadingOfItsInterval) {
    CombinedRows rows = ThreeMeters();
    rows.Take(0, 1.0, 20);
    rows.Take(1, 2.0, 50);
    rows.Take(0, 1.5, 90);  // A's latest in [0, 100)
    EXPECT_TRUE(rows.RowsEndedBy(99).empty());
    std::vector<CombinedRow> given = rows.RowsEndedBy(100);
    ASSERT_EQ(given.size(), 1u);
    // B/A = 2 / 1.5; no C, so no A+C.
    ExpectRow(given[0], 0, {1.5, 2.0, _, 2.0 / 1.5, _});

    // Nothing in [100, 200): a row of empty cells all the same.
    rows.Take(2, 4.0, 250);
    rows.Take(0, 2.0, 300);
    rows.Take(2, 1.0, 310);
    rows.Take(1, 3.0, 399);
    given = rows.RowsEndedBy(400);
    ASSERT_EQ(given.size(), 3u);
    ExpectRow(given[0], 100, {_, _, _, _, _});
    ExpectRow(given[1], 200, {_, _, 4.0, _, _});
    // B/A = 3 / 2; A+C = 2 + 1.
    ExpectRow(given[2], 300, {2.0, 3.0, 1.0, 1.5, 3.0});
    EXPECT_TRUE(rows.RowsEndedBy(499).empty());
}

TEST(CombinedRowsTest, RowsBeginWithTheFirstReadingAndEndWithTheLastInterval) {
    CombinedRows rows = ThreeMeters();
    EXPECT_TRUE(rows.RowsEndedBy(1000).empty());  // no meter has said anything yet
    rows.Take(1, 5.0, 1234);                      // the first reading: rows begin at 1200
    std::vector<CombinedRow> given = rows.RowsEndedBy(1450);
    ASSERT_EQ(given.size(), 2u);
    ExpectRow(given[0], 1200, {_, 5.0, _, _, _});
    ExpectRow(given[1], 1300, {_, _, _, _, _});
    // A late reading (timed in a given interval) goes into the first open one.
    rows.Take(0, 7.0, 1250);
    // At the end, the running interval [1400, 1500) is a row: it holds A's reading.
    given = rows.Finish(1460);
    ASSERT_EQ(given.size(), 1u);
    ExpectRow(given[0], 1400, {7.0, _, _, _, _});  // no B, no C: neither B/A nor A+C
}

TEST(CombinedRowsTest, TheRunningIntervalWithoutReadingsIsNoRowAtTheEnd) {
    CombinedRows rows = ThreeMeters();
    rows.Take(0, 1.0, 10);
    const std::vector<CombinedRow> given = rows.Finish(250);
    ASSERT_EQ(given.size(), 2u);  // [0, 100) and the empty [100, 200); [200, 300) has nothing
    ExpectRow(given[0], 0, {1.0, _, _, _, _});
    ExpectRow(given[1], 100, {_, _, _, _, _});
}

}  // namespace
}  // namespace corvane
