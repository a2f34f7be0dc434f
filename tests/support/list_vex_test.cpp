/*
 * These tests pin down the list classes: growth steps, error texts, editing, notifications,
 * freeing, sorting and searching a sorted list. Each one fills a list, performs an operation and
 * compares the contents copied out through List and Count. Errors are compared by their full text,
 * including the number that was refused. A recording subclass overrides Notify and FreeItem to
 * show which items were reported or freed, and in what order. The value 0 counts as an empty slot:
 * it is stored like other items but not notified, and Pack removes it.
 */
#include "support/list_vex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/user_error.h"

namespace {

// Copies the items, so the result stays valid when the list later grows or is cleared.
std::vector<TListItem> Contents(const TCustomListVex& list) {
  return std::vector<TListItem>(list.List(), list.List() + list.Count());
}

void Fill(TCustomListVex& list, std::vector<TListItem> items) { list.AssignItems(items); }

template <class F>
std::string ListErrorOf(F f) {
  try {
    f();
  } catch (const EListError& e) {
    // Only EListError is turned into text. Another exception type escapes and fails the test.
    return e.what();
  }
  return "no error";
}

// Records every notification and every freed item.
class TRecordingList : public TListPtrVex {
 public:
  std::vector<std::pair<TListItem, TListNotification>> notes;
  std::vector<TListItem> freed;
  void Notify(TListItem item, TListNotification action) override { notes.push_back({item, action}); }

 protected:
  void FreeItem(TListItem item) override { freed.push_back(item); }
};

TEST(ListVex, GrowSteps) {
  struct Case { int from, to; };
  // The cases sit around the points where the step changes: capacity 8 grows by 4, 9 and 64 grow
  // by 16, and 100 grows by a quarter of itself.
  for (Case c : {Case{0, 4}, Case{8, 12}, Case{9, 25}, Case{64, 80}, Case{100, 125}}) {
    TListPtrVex list;
    list.SetCapacity(c.from);
    list.Grow();
    EXPECT_EQ(list.Capacity(), c.to) << c.from;
  }
  TListPtrVex list;
  for (int i = 0; i < 5; ++i) list.Add(i);
  // Four items fill the first block of 4, and the fifth raises the capacity to 8.
  EXPECT_EQ(list.Capacity(), 8);
  EXPECT_EQ(list.Expand(), &list);
}

TEST(ListVex, ErrorTexts) {
  TListPtrVex list;
  Fill(list, {1, 2, 3});
  const std::string index = "リストのインデックスが範囲を超えています (";
  EXPECT_EQ(ListErrorOf([&] { list.Get(3); }), index + "3)");
  EXPECT_EQ(ListErrorOf([&] { list.Put(-1, 0); }), index + "-1)");
  EXPECT_EQ(ListErrorOf([&] { list.Exchange(0, 7); }), index + "7)");
  // Insert accepts an index equal to Count, which appends, so with three items 4 is the first
  // index refused.
  EXPECT_EQ(ListErrorOf([&] { list.Insert(4, 9); }), index + "4)");
  EXPECT_EQ(ListErrorOf([&] { list.Move(0, 3); }), index + "3)");
  EXPECT_EQ(ListErrorOf([&] { list.DeleteRange(3, 1); }), index + "3)");
  EXPECT_EQ(ListErrorOf([&] { TListPtrVex empty; empty.First(); }), index + "0)");
  // Last asks for index Count − 1, which is −1 on an empty list, and that is the number reported.
  EXPECT_EQ(ListErrorOf([&] { TListPtrVex empty; empty.Last(); }), index + "-1)");
  // A capacity below the current three items is refused; it does not cut the list.
  EXPECT_EQ(ListErrorOf([&] { list.SetCapacity(2); }), "リストの容量が超えました (2)");
  EXPECT_EQ(ListErrorOf([&] { list.SetCapacity(kMaxListSize + 1); }), "リストの容量が超えました (134217728)");
  EXPECT_EQ(ListErrorOf([&] { list.SetCount(-1); }), "リストの個数を超えました (-1)");
  EXPECT_EQ(ListErrorOf([&] { list.InsertFill(0, -2, 0); }), "リストの個数を超えました (-2)");
  // None of the refused calls may have changed the list, so the checks must run before anything
  // moves.
  EXPECT_EQ(Contents(list), (std::vector<TListItem>{1, 2, 3}));
}

TEST(ListVex, EditingOperations) {
  using V = std::vector<TListItem>;
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*edit)(TListPtrVex&);
    V expected;
  };
  // Some cases fix less obvious rules. DeleteRange cuts a count that runs past the end, and with
  // count 0 it does not even check the index. Move takes the item out first, so the target is its
  // final index: Move(0, 2) turns 1, 2, 3, 4 into 2, 3, 1, 4. RemoveItems ignores values that are
  // not in the list, and SetCount fills new places with 0.
  const Case cases[] = {
      {"Insert", [](TListPtrVex& l) { l.Insert(1, 9); }, V{1, 9, 2, 3, 4}},
      {"InsertAtEnd", [](TListPtrVex& l) { l.Insert(4, 9); }, V{1, 2, 3, 4, 9}},
      {"InsertItems", [](TListPtrVex& l) { l.InsertItems(2, V{7, 8}); }, V{1, 2, 7, 8, 3, 4}},
      {"InsertFill", [](TListPtrVex& l) { l.InsertFill(0, 3, 5); }, V{5, 5, 5, 1, 2, 3, 4}},
      {"Delete", [](TListPtrVex& l) { l.Delete(0); }, V{2, 3, 4}},
      {"DeleteRangeCut", [](TListPtrVex& l) { l.DeleteRange(2, 10); }, V{1, 2}},
      {"DeleteRangeNone", [](TListPtrVex& l) { l.DeleteRange(99, 0); }, V{1, 2, 3, 4}},
      {"Exchange", [](TListPtrVex& l) { l.Exchange(0, 3); }, V{4, 2, 3, 1}},
      {"ExchangeRaw", [](TListPtrVex& l) { l.ExchangeRaw(1, 2); }, V{1, 3, 2, 4}},
      {"MoveUp", [](TListPtrVex& l) { l.Move(0, 2); }, V{2, 3, 1, 4}},
      {"MoveDown", [](TListPtrVex& l) { l.Move(3, 1); }, V{1, 4, 2, 3}},
      {"Remove", [](TListPtrVex& l) { EXPECT_EQ(l.Remove(3), 2); EXPECT_EQ(l.Remove(8), -1); }, V{1, 2, 4}},
      {"RemoveItems", [](TListPtrVex& l) { l.RemoveItems(V{4, 1, 6}); }, V{2, 3}},
      {"AppendItems", [](TListPtrVex& l) { l.AppendItems(V{5, 6}); }, V{1, 2, 3, 4, 5, 6}},
      {"AssignItems", [](TListPtrVex& l) { l.AssignItems(V{8}); }, V{8}},
      {"SetCountGrows", [](TListPtrVex& l) { l.SetCount(6); }, V{1, 2, 3, 4, 0, 0}},
      {"SetCountShrinks", [](TListPtrVex& l) { l.SetCount(1); }, V{1}},
      {"Put", [](TListPtrVex& l) { l.Put(3, 0); }, V{1, 2, 3, 0}},
      {"Pack", [](TListPtrVex& l) { l.Put(0, 0); l.Put(2, 0); l.Pack(); }, V{2, 4}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so one edit cannot influence the next.
    TListPtrVex list;
    Fill(list, {1, 2, 3, 4});
    c.edit(list);
    EXPECT_EQ(Contents(list), c.expected) << c.name;
  }
  TListPtrVex list;
  Fill(list, {1, 2, 3, 4});
  EXPECT_EQ(list.IndexOf(3), 2);
  EXPECT_EQ(list.First(), 1);
  EXPECT_EQ(list.Last(), 4);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear also gives up the storage, not just the items.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(ListVex, NotificationsForNonNilItems) {
  TRecordingList list;
  list.Add(5);
  list.Add(0);
  list.Insert(0, 7);
  list.Put(0, 8);
  list.Put(0, 8);
  list.Move(0, 2);
  list.Delete(2);
  list.Add(9);
  list.SetCount(0);
  using N = std::pair<TListItem, TListNotification>;
  // Adding 0, putting the same 8 again and moving an item report nothing. Replacing 7 by 8 reports
  // the deletion before the addition. SetCount(0) on 5, 0, 9 works from the end, so 9 is reported
  // before 5.
  EXPECT_EQ(list.notes, (std::vector<N>{{5, lnAdded}, {7, lnAdded}, {7, lnDeleted}, {8, lnAdded},
                                        {8, lnDeleted}, {9, lnAdded}, {9, lnDeleted}, {5, lnDeleted}}));
}

TEST(ListVex, FreeRangeFreesThenDeletes) {
  TRecordingList list;
  Fill(list, {1, 2, 3, 4, 5});
  // The count of 9 is cut at the end of the list, so only the items at indexes 3 and 4 are freed
  // and then deleted.
  list.FreeRange(3, 9);
  EXPECT_EQ(list.freed, (std::vector<TListItem>{4, 5}));
  EXPECT_EQ(Contents(list), (std::vector<TListItem>{1, 2, 3}));
  EXPECT_EQ(ListErrorOf([&] { list.FreeRange(3, 1); }), "リストのインデックスが範囲を超えています (3)");
  // The index is checked before anything is freed, so the failing call adds nothing to the two
  // items already recorded.
  EXPECT_EQ(list.freed.size(), 2u);
}

TEST(ListVex, SortMatchesOrder) {
  TListPtrVex list;
  std::vector<TListItem> values;
  uint32_t seed = 12345;
  for (int i = 0; i < 1000; ++i) {
    // Unsigned arithmetic wraps, so this sequence is the same on every run. A thousand values
    // below 300 guarantee many duplicates for the sort to handle.
    seed = seed * 1103515245 + 12345;
    values.push_back(TListItem((seed >> 8) % 300));
  }
  list.AssignItems(values);
  list.Sort([](TListItem a, TListItem b) { return a < b ? -1 : a > b ? 1 : 0; });
  std::sort(values.begin(), values.end());
  EXPECT_EQ(Contents(list), values);
}

TEST(FindSorted, BisectionAndInsertionIndex) {
  TListPtrVex list;
  int index = -5;
  EXPECT_FALSE(FindSorted(list, 4, index));
  // The starting value −5 shows that index is written even for an empty list.
  EXPECT_EQ(index, 0);
  Fill(list, {1, 3, 7});
  struct Case { TListItem value; bool found; int index; };
  // When a value is missing, index is where it would have to be inserted: 5 belongs between 3 and
  // 7, at 2. The −1 case ends up behind 7, because items compare as unsigned values and it becomes
  // the largest one.
  for (Case c : {Case{5, false, 2}, Case{0, false, 0}, Case{9, false, 3}, Case{3, true, 1}, Case{1, true, 0},
                 Case{7, true, 2}, Case{TListItem(-1), false, 3}}) {
    EXPECT_EQ(FindSorted(list, c.value, index), c.found) << c.value;
    EXPECT_EQ(index, c.index) << c.value;
  }
}

}  // namespace
