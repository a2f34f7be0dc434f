/*
 * Keeps the items in one malloc block that SetCapacity alone resizes or Clear releases through it.
 * Changes to single items call Notify once the array is consistent again and skip items of value
 * 0, whereas block operations such as InsertItems and DeleteRange move memory without notifying.
 * MakeRoom opens the gap for block inserts. Failed checks raise an error through Fail before the
 * array is touched.
 */
#include "support/list_vex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/user_error.h"
#include "platform/global_memory.h"

const char* const TCustomListVex::kCapacityError = "リストの容量が超えました (%d)";
const char* const TCustomListVex::kCountError = "リストの個数を超えました (%d)";
const char* const TCustomListVex::kIndexError = "リストのインデックスが範囲を超えています (%d)";

namespace {

// Hoare partitioning around the middle element; recursion on the left part, a loop on the right.
void QuickSort(TListItem* items, int left, int right, TListSortCompare compare) {
  int i;
  do {
    i = left;
    int j = right;
    // The pivot is a copy, since swaps may move the original. Both scans stop at an equal item,
    // which keeps them inside the range if compare is consistent. For 3, 1, 2 the pivot is 1: the
    // first pass gives 1, 3, 2 and the loop then sorts the last two. Equal items may change their
    // order.
    TListItem pivot = items[(left + right) / 2];
    do {
      while (compare(items[i], pivot) < 0) ++i;
      while (compare(items[j], pivot) > 0) --j;
      if (i <= j) {
        std::swap(items[i], items[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (left < j) QuickSort(items, left, j, compare);
    left = i;
  } while (i < right);
}

}  // namespace

// Releases just the array; neither Notify nor FreeItem is called for items still in it.
TCustomListVex::~TCustomListVex() { std::free(items_); }

void TCustomListVex::Fail(const char* format, int value) {
  Error(format, value);
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  throw EListError(text);
}

void TCustomListVex::CheckIndex(int index) {
  if (index < 0 || index >= count_) Fail(kIndexError, index);
}

void TCustomListVex::MakeRoom(int index, int n) {
  if (index < 0 || index > count_) Fail(kIndexError, index);
  // The sum is taken in 64 bits because it could overflow an int. A negative n also ends here,
  // which InsertItems and AppendItems use to report a span that is too long.
  if (n < 0 || int64_t(count_) + n > kMaxListSize) Fail(kCountError, n);
  if (n == 0) return;
  if (count_ + n > capacity_) SetCapacity(count_ + n);
  // With 5 items, index 2 and n 3, items 2 to 4 move to 5 to 7. The areas can overlap, hence
  // memmove.
  std::memmove(items_ + index + n, items_ + index, sizeof(TListItem) * size_t(count_ - index));
  count_ += n;
}

void TCustomListVex::Notify(TListItem, TListNotification) {}

void TCustomListVex::FreeItem(TListItem) {}

void TCustomListVex::SetCapacity(int n) {
  // Capacity cannot drop below Count, so Clear empties the list before releasing the block.
  if (n < count_ || n > kMaxListSize) Fail(kCapacityError, n);
  if (n == capacity_) return;
  if (n == 0) {
    std::free(items_);
    items_ = nullptr;
  } else {
    // The result goes to a separate pointer because a failed realloc leaves the old block valid,
    // and items_ must still refer to it.
    void* grown = std::realloc(items_, sizeof(TListItem) * size_t(n));
    if (!grown) RaiseOutOfMemory();
    items_ = static_cast<TListItem*>(grown);
  }
  capacity_ = n;
}

void TCustomListVex::SetCount(int n) {
  if (n < 0 || n > kMaxListSize) Fail(kCountError, n);
  if (n > capacity_) SetCapacity(n);
  if (n > count_) {
    std::memset(items_ + count_, 0, sizeof(TListItem) * size_t(n - count_));
    count_ = n;
  } else {
    // Deleting from the end moves no memory and lets Delete notify for each non-zero item. Slots
    // added by growing are 0 and cause no notification.
    for (int i = count_ - 1; i >= n; --i) Delete(i);
  }
}

TListItem TCustomListVex::Get(int index) {
  CheckIndex(index);
  return items_[index];
}

void TCustomListVex::Put(int index, TListItem item) {
  CheckIndex(index);
  TListItem old = items_[index];
  if (item == old) return;
  items_[index] = item;
  // The new item is already stored when the old one is reported deleted. Putting the same value
  // again reports nothing.
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void TCustomListVex::Error(const char* format, int value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  throw EListError(text);
}

// The span must not point into this list, as MakeRoom may move the array before the copy.
void TCustomListVex::InsertItems(int index, std::span<const TListItem> items) {
  MakeRoom(index, items.size() > size_t(kMaxListSize) ? -1 : static_cast<int>(items.size()));
  if (!items.empty()) std::memcpy(items_ + index, items.data(), items.size_bytes());
}

void TCustomListVex::Clear() {
  SetCount(0);
  SetCapacity(0);
}

void TCustomListVex::Delete(int index) {
  CheckIndex(index);
  TListItem item = items_[index];
  // Count drops first, so it gives the number of items after the gap: deleting index 1 of 5 moves
  // 4 - 1 = 3.
  --count_;
  std::memmove(items_ + index, items_ + index + 1, sizeof(TListItem) * size_t(count_ - index));
  if (item) Notify(item, lnDeleted);
}

void TCustomListVex::Exchange(int i, int j) {
  CheckIndex(i);
  CheckIndex(j);
  std::swap(items_[i], items_[j]);
}

// The target is the item's final index: moving 0 to 2 in A B C D gives B C A D.
void TCustomListVex::Move(int from, int to) {
  if (from == to) return;
  CheckIndex(to);
  TListItem item = Get(from);
  if (from < to) {
    std::memmove(items_ + from, items_ + from + 1, sizeof(TListItem) * size_t(to - from));
  } else {
    std::memmove(items_ + to + 1, items_ + to, sizeof(TListItem) * size_t(from - to));
  }
  items_[to] = item;
}

void TCustomListVex::Sort(TListSortCompare compare) {
  if (count_ > 1) QuickSort(items_, 0, count_ - 1, compare);
}

TCustomListVex* TCustomListVex::Expand() {
  if (count_ == capacity_) Grow();
  return this;
}

void TCustomListVex::Grow() {
  // Capacity runs 0, 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first, then a quarter more.
  int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  SetCapacity(capacity_ + delta);
}

void TCustomListVex::Pack() {
  // Going backwards, a deletion shifts only items already looked at.
  for (int i = count_ - 1; i >= 0; --i)
    if (!items_[i]) Delete(i);
}

void TCustomListVex::Insert(int index, TListItem item) {
  if (index < 0 || index > count_) Fail(kIndexError, index);
  if (count_ == capacity_) Grow();
  std::memmove(items_ + index + 1, items_ + index, sizeof(TListItem) * size_t(count_ - index));
  items_[index] = item;
  ++count_;
  if (item) Notify(item, lnAdded);
}

int TCustomListVex::Add(TListItem item) {
  if (count_ == capacity_) Grow();
  int index = count_;
  items_[count_++] = item;
  if (item) Notify(item, lnAdded);
  return index;
}

int TCustomListVex::IndexOf(TListItem item) {
  for (int i = 0; i < count_; ++i)
    if (items_[i] == item) return i;
  return -1;
}

int TCustomListVex::Remove(TListItem item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

TListItem TCustomListVex::First() { return Get(0); }

// On an empty list this asks for index -1 and raises the index error.
TListItem TCustomListVex::Last() { return Get(count_ - 1); }

void TCustomListVex::ExchangeRaw(int i, int j) { std::swap(items_[i], items_[j]); }

void TCustomListVex::AssignItems(std::span<const TListItem> items) {
  if (items.size() > size_t(kMaxListSize)) Fail(kCountError, kMaxListSize);
  SetCount(static_cast<int>(items.size()));
  // memmove allows a span of this list itself: it is no longer than Count, so SetCount does not
  // reallocate.
  if (!items.empty()) std::memmove(items_, items.data(), items.size_bytes());
}

void TCustomListVex::AppendItems(std::span<const TListItem> items) {
  MakeRoom(count_, items.size() > size_t(kMaxListSize) ? -1 : static_cast<int>(items.size()));
  // Count already includes the new items: 3 plus 2 gives 5, and copying starts at 3.
  if (!items.empty()) std::memcpy(items_ + count_ - items.size(), items.data(), items.size_bytes());
}

void TCustomListVex::RemoveItems(std::span<const TListItem> items) {
  // One occurrence goes per entry, the first found; values not in the list are skipped.
  for (TListItem item : items) Remove(item);
}

void TCustomListVex::InsertFill(int index, int n, TListItem item) {
  MakeRoom(index, n);
  for (int i = 0; i < n; ++i) items_[index + i] = item;
}

void TCustomListVex::DeleteRange(int index, int n) {
  if (n == 0) return;
  CheckIndex(index);
  if (n < 0) Fail(kCountError, n);
  // A range past the end is cut: index 8 of 10 with n 5 removes 2.
  if (n > count_ - index) n = count_ - index;
  std::memmove(items_ + index, items_ + index + n, sizeof(TListItem) * size_t(count_ - index - n));
  count_ -= n;
}

void TCustomListVex::FreeRange(int index, int n) {
  if (n == 0) return;
  CheckIndex(index);
  if (n < 0) Fail(kCountError, n);
  if (n > count_ - index) n = count_ - index;
  // Items are released while still in the list, zeros included; DeleteRange then closes the gap
  // without notifying.
  for (int i = index; i < index + n; ++i) FreeItem(items_[i]);
  DeleteRange(index, n);
}
