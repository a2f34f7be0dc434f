// Helpers shared by the scaling algorithms: row addressing of a region, scratch buffers from the
// global memory blocks (released on every path), and the dispatch on bytes per pixel.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/stretch.h"
#include "platform/global_memory.h"

inline uint8_t* StretchRow(const TStretchArea& area, int64_t y) { return area.topLeft + y * area.rowStep; }

// A typed scratch buffer of n elements, zeroed when asked.
template <class T>
class TStretchBuffer {
 public:
  explicit TStretchBuffer(size_t n, bool zero = false) : block_(n * sizeof(T), zero ? GPTR : GMEM_FIXED) {}
  T* data() const { return block_.as<T>(); }
  T& operator[](size_t i) const { return data()[i]; }

 private:
  TGlobalBlock block_;
};

// Runs Kernel<1> or Kernel<3> for 8- and 24-bit pictures.
template <template <int> class Kernel>
void StretchDispatch(const TStretchArea& src, const TStretchArea& dst, int b) {
  if (b == 1)
    Kernel<1>::Run(src, dst);
  else
    Kernel<3>::Run(src, dst);
}
