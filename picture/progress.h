// The progress callback of long picture work: a method pointer (an object and one of its methods)
// called with the caller's Index (handed back unchanged), a percentage 0..100, the phase text and
// the operation's cancel flag, which the callback sets to ask for a stop. An empty callback means no
// reports and no cancelling. A plain value: cheap to copy and safe to keep in C structures.
#pragma once
#include <string>

struct TProgressCallback {
  using TMethod = void (*)(void* Object, int Index, int Percent, const std::string& Phase, bool& Cancel);

  void* Object = nullptr;
  TMethod Method = nullptr;

  explicit operator bool() const { return Method != nullptr; }
  void operator()(int Index, int Percent, const std::string& Phase, bool& Cancel) const {
    Method(Object, Index, Percent, Phase, Cancel);
  }

  // The callback that calls object.*M.
  template <class T, void (T::*M)(int, int, const std::string&, bool&)>
  static TProgressCallback Of(T& object) {
    return {&object, [](void* o, int index, int percent, const std::string& phase, bool& cancel) {
              (static_cast<T*>(o)->*M)(index, percent, phase, cancel);
            }};
  }
};
