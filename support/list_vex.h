// A growable array of pointer-sized items (pointers or plain values such as 32-bit colours) with
// the classic list operations as virtual members, in a fixed order so that descendants can refine
// any of them. Errors raise EListError with the Japanese list texts and the offending number.
// Items are never owned by the base list: FreeRange hands each item to FreeItem, which does nothing
// here and is where a list of owned objects releases them.
#pragma once
#include <cstdint>
#include <span>

using TListItem = intptr_t;
using TListSortCompare = int (*)(TListItem a, TListItem b);

enum TListNotification { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };

// Largest count and capacity a list accepts.
constexpr int kMaxListSize = 134217727;

class TCustomListVex {
 public:
  TCustomListVex() = default;
  virtual ~TCustomListVex();
  TCustomListVex(const TCustomListVex&) = delete;
  TCustomListVex& operator=(const TCustomListVex&) = delete;

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  // The item array itself (Count items) and unchecked access, for tight loops.
  const TListItem* List() const { return items_; }
  TListItem Items(int index) const { return items_[index]; }

  virtual void Notify(TListItem item, TListNotification action);
  virtual void SetCapacity(int n);
  virtual void SetCount(int n);
  virtual TListItem Get(int index);
  virtual void Put(int index, TListItem item);
  virtual void Error(const char* format, int value);
  virtual void InsertItems(int index, std::span<const TListItem> items);
  virtual void Clear();
  virtual void Delete(int index);
  virtual void Exchange(int i, int j);
  virtual void Move(int from, int to);
  virtual void Sort(TListSortCompare compare);
  virtual TCustomListVex* Expand();
  virtual void Grow();
  virtual void Pack();
  virtual void Insert(int index, TListItem item);
  virtual int Add(TListItem item);
  virtual int IndexOf(TListItem item);
  virtual int Remove(TListItem item);
  virtual TListItem First();
  virtual TListItem Last();
  virtual void ExchangeRaw(int i, int j);
  virtual void AssignItems(std::span<const TListItem> items);
  virtual void AppendItems(std::span<const TListItem> items);
  virtual void RemoveItems(std::span<const TListItem> items);
  virtual void InsertFill(int index, int n, TListItem item);
  virtual void DeleteRange(int index, int n);
  virtual void FreeRange(int index, int n);

 protected:
  // Releases one item for FreeRange; the base list owns nothing.
  virtual void FreeItem(TListItem item);

  static const char* const kCapacityError;
  static const char* const kCountError;
  static const char* const kIndexError;

  // Error, and EListError should an override of Error return.
  [[noreturn]] void Fail(const char* format, int value);
  void CheckIndex(int index);
  // Index 0 … Count: Count += n and the items from index move up by n (the gap is undefined).
  void MakeRoom(int index, int n);

 private:
  TListItem* items_ = nullptr;
  int count_ = 0;
  int capacity_ = 0;
};

// The list of colour values and other plain values, kept in ascending unsigned order by its users.
class TListPtrVex : public TCustomListVex {};

// Bisection over a list in ascending unsigned order: true with the item's index when found, else
// false with the index at which the value would be inserted.
inline bool FindSorted(const TCustomListVex& list, TListItem value, int& index) {
  const TListItem* items = list.List();
  uintptr_t v = static_cast<uintptr_t>(value);
  int lo = 0, hi = list.Count();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    uintptr_t m = static_cast<uintptr_t>(items[mid]);
    if (m < v) {
      lo = mid + 1;
    } else if (m > v) {
      hi = mid;
    } else {
      index = mid;
      return true;
    }
  }
  index = lo;
  return false;
}
