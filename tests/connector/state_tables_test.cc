// The host's tables on their own: what each step does to an id's state and to the budget, also
// for steps that do not apply to the id's state.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "connector/limits.h"
#include "connector/offer_table.h"
#include "connector/transfer_table.h"

namespace tv::connector {
namespace {

// Turns success into "ok", so that one string comparison covers both outcomes and a failure prints
// the actual error.
std::string TextOf(const Status& status) { return status ? "ok" : status.error().text(); }

// Ids in the order in which HeldFiles yields them; transfers still in progress don't appear.
std::vector<uint32_t> HeldIds(const TransferTable& table) {
  std::vector<uint32_t> ids;
  for (const auto& [id, held] : table.HeldFiles()) ids.push_back(id);
  return ids;
}

// Follows one id through its states: begun, finished, dropped, begun again. The budget is charged
// with the full announced size at begin, not as bytes arrive, and is released only when the id
// leaves the table.
TEST(TransferTable, AnIdIsInProgressOrHeldAndTheBudgetFollowsIt) {
  TransferTable table;
  ASSERT_EQ(TextOf(table.Begin(5, 100, fs::Folder())), "ok");
  ASSERT_NE(table.Pending(5), nullptr);
  EXPECT_EQ(table.Pending(5)->size, 100);
  EXPECT_EQ(table.Pending(5)->offset, 0);
  EXPECT_EQ(table.Held(5), nullptr);
  EXPECT_EQ(table.Bytes(), 100);

  table.Received(5, 60);
  EXPECT_EQ(table.Pending(5)->offset, 60);
  EXPECT_EQ(TextOf(table.Begin(5, 1, fs::Folder())), "Dateiübertragung läuft bereits");

  // Only 60 of the 100 bytes were reported, and Finish still moves the id to held: the table
  // doesn't compare offset and size, so that is up to its caller. The held size is the one
  // announced at begin.
  table.Finish(5, "/cache/5/a.txt", CommittedFile{"a.txt", {}, 1, 2});
  EXPECT_EQ(table.Pending(5), nullptr);
  const HeldFile* held = table.Held(5);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->path, "/cache/5/a.txt");
  EXPECT_EQ(held->size, 100);
  EXPECT_FALSE(held->dragged);
  EXPECT_EQ(held->committed.name, "a.txt");
  EXPECT_EQ(table.Bytes(), 100) << "a held file keeps its share of the budget";
  EXPECT_EQ(TextOf(table.Begin(5, 1, fs::Folder())), "Datei bereits übertragen");

  // Steps for the other state leave the id alone.
  EXPECT_FALSE(table.Abandon(5));
  // Received and Finish return nothing, so on a held id they are silently ignored; the path and
  // the budget below show that nothing was replaced or charged twice.
  table.Received(5, 1);
  table.Finish(5, "/elsewhere", {});
  EXPECT_EQ(table.Held(5)->path, "/cache/5/a.txt");
  EXPECT_EQ(table.Bytes(), 100);

  table.MarkDragged(5);
  EXPECT_TRUE(table.Held(5)->dragged);
  table.Drop(5);
  EXPECT_EQ(table.Held(5), nullptr);
  EXPECT_EQ(table.Bytes(), 0);
  // Dropped, the id may be begun anew.
  EXPECT_EQ(TextOf(table.Begin(5, 7, fs::Folder())), "ok");
  EXPECT_EQ(table.Bytes(), 7);
}

TEST(TransferTable, AbandonFreesOnlyWhatWasReserved) {
  TransferTable table;
  ASSERT_TRUE(table.Begin(1, 10, fs::Folder()));
  ASSERT_TRUE(table.Begin(2, 20, fs::Folder()));
  table.Finish(2, "/p", {});

  // The abandoned entry is handed to the caller, who can still read its size after the table has
  // forgotten the id. The budget falls from 30 to the 20 of the held file.
  auto abandoned = table.Abandon(1);
  ASSERT_TRUE(abandoned);
  EXPECT_EQ(abandoned->size, 10);
  EXPECT_EQ(table.Bytes(), 20);
  EXPECT_FALSE(table.Abandon(1)) << "a second abandon finds nothing";
  EXPECT_FALSE(table.Abandon(99));
  // Drop and MarkDragged on ids that aren't held must not touch the budget; subtracting the 10 of
  // id 1 a second time would leave 10 instead of 20.
  table.Drop(1);
  table.Drop(99);
  table.MarkDragged(1);
  EXPECT_EQ(table.Bytes(), 20);
  EXPECT_EQ(HeldIds(table), std::vector<uint32_t>{2});
}

TEST(TransferTable, RefusedBeginEntersNothing) {
  struct Case {
    uint32_t id;
    int64_t size;
  };
  TransferTable table;
  ASSERT_TRUE(table.Begin(1, kMaxHeldBytes - 10, fs::Folder()));
  // Only 10 bytes are left, so 11 is the smallest size that is too big. INT64_MAX added to the
  // bytes already reserved would overflow, so the check must not rely on such a sum. Id 0 is
  // refused although its one byte would fit, with the same message.
  for (Case c : std::vector<Case>{{0, 1}, {2, -1}, {2, 11}, {2, INT64_MAX}, {2, INT64_MIN}}) {
    EXPECT_EQ(TextOf(table.Admit(c.id, c.size)), "Connector-Cachelimit erreicht (64 Dateien / 2 GB)") << c.size;
    EXPECT_FALSE(table.Begin(c.id, c.size, fs::Folder())) << c.size;
    EXPECT_EQ(table.Pending(c.id), nullptr);
    EXPECT_EQ(table.Bytes(), kMaxHeldBytes - 10);
  }
  // Filling the budget to the last byte is allowed.
  EXPECT_TRUE(table.Begin(2, 10, fs::Folder()));
  EXPECT_EQ(table.Bytes(), kMaxHeldBytes);
}

TEST(TransferTable, FileCountCoversTransfersInProgressAndHeldFiles) {
  TransferTable table;
  // Size 0 keeps the byte budget out of play. Even ids become held and odd ones stay in progress,
  // so only a count over both states reaches the limit.
  for (uint32_t id = 1; id <= kMaxHeldFiles; ++id) {
    ASSERT_TRUE(table.Begin(id, 0, fs::Folder())) << id;
    if (id % 2 == 0) table.Finish(id, "/" + std::to_string(id), {});
  }
  const uint32_t next = kMaxHeldFiles + 1;
  EXPECT_FALSE(table.Begin(next, 0, fs::Folder()));
  // Dropping a held file frees exactly one place, which the next begin takes; abandoning a
  // transfer in progress then frees another.
  table.Drop(2);
  EXPECT_TRUE(table.Begin(next, 0, fs::Folder()));
  EXPECT_FALSE(table.Begin(next + 1, 0, fs::Folder()));
  ASSERT_TRUE(table.Abandon(1));
  EXPECT_TRUE(table.Begin(next + 1, 0, fs::Folder()));
}

// An id is never given out twice by a table, so a request that still carries an id from before a
// Clear finds nothing instead of a different, newer file. After ids 1 and 2 are cleared, the next
// offer gets 3.
TEST(OfferTable, IdsCountOnAcrossClearsAndOldIdsFindNothing) {
  OfferTable table;
  EXPECT_EQ(table.Add(LocalFile{{}, "/a", 3}), 1u);
  EXPECT_EQ(table.Add(LocalFile{{}, "/b", 4}), 2u);
  ASSERT_NE(table.Find(2), nullptr);
  EXPECT_EQ(table.Find(2)->path, "/b");
  EXPECT_EQ(table.Find(2)->size, 4);
  EXPECT_EQ(table.Find(0), nullptr);
  EXPECT_EQ(table.Find(3), nullptr);

  table.Clear();
  EXPECT_EQ(table.Find(1), nullptr);
  EXPECT_EQ(table.Find(2), nullptr);
  EXPECT_EQ(table.Add(LocalFile{{}, "/c", 0}), 3u);
  EXPECT_EQ(table.Find(3)->path, "/c");
}

}  // namespace
}  // namespace tv::connector
