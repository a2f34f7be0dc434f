// The nearest entry of a colour among entries 0..count-1 of a palette that moves between searches
// (smallest squared distance, the lowest index on ties: the rule of the mapping stage), found from
// a guess g, as the palette refinement maps its colours again after every move of the entries.
// An entry j is at least as near to the colour c as g only when |p_j − p_g| ≤ 2 |c − p_g|, so
// only the entries that near g are tried, in order of their distance from g; a colour well inside
// its entry's share of the colour space is answered after one comparison. Each entry lists its
// kNeighbours nearest others; a walk that passes them all scans the palette in order of green,
// outward from the colour's green, as far as the green difference alone is no farther than the
// best entry found.
// The lists are kept while the entries move little: where g moved by e_g and the others by at
// most E since the lists were made, g is at least its listed distance − e_g − E from each of them,
// so the walk stops on that lowered distance. A few entries that moved farther are tried by every
// search (and the searches from them scan the palette). The lists are made anew when more moved
// far, when E is large, or when the longer walks that the drift brings would cost more than
// making them (many colours for the entries). The answer is the same either way.
#pragma once
#include <cstddef>
#include <cstdint>

#include "picture/colour_set.h"
#include "platform/bitmap_types.h"

inline int32_t DistanceSq(const TWeightedColour& c, const RGBQUAD& q) {
  const int dr = c.r - q.rgbRed, dg = c.g - q.rgbGreen, db = c.b - q.rgbBlue;
  return dr * dr + dg * dg + db * db;
}
inline int32_t DistanceSq(const RGBQUAD& a, const RGBQUAD& q) {
  const int dr = a.rgbRed - q.rgbRed, dg = a.rgbGreen - q.rgbGreen, db = a.rgbBlue - q.rgbBlue;
  return dr * dr + dg * dg + db * db;
}

class TNeighbourSearch {
 public:
  // Searches the palette (count 1..256 entries), read as it is at each Prepare; colours is how many
  // colours each mapping searches, the first guess of what a drift costs them.
  TNeighbourSearch(const RGBQUAD* palette, int count, size_t colours);

  // Readies the searches for the palette as it is now; extra is what the searches since the last
  // call counted. Returns whether the lists were made anew.
  bool Prepare(uint64_t extra);

  // Whether the lists were kept over moves of the entries since they were made.
  bool Kept() const { return drift_ > 0; }

  // The nearest entry of c; guess below count, kKept as Kept() tells. extra counts the entries
  // tried only because the lists were kept: those beyond the listed reach, the far movers, and the
  // scans from them.
  template <bool kKept>
  int Nearest(const TWeightedColour& c, int guess, uint64_t& extra) const {
    const int32_t own = DistanceSq(c, palette_[guess]), reach = 4 * own;
    TBest best{guess, own};
    const TList& list = lists_[guess];
    if constexpr (!kKept) {
      for (int k = 0; k < list.size; ++k) {
        if (list.distance[k] > reach) return best.entry;
        best.Offer(list.entry[k], DistanceSq(c, palette_[list.entry[k]]));
      }
      if (list.complete) return best.entry;
    } else if (!moves_[guess]) {
      for (int k = 0; k < list.size; ++k) {
        if (list.reach[k] > reach) return Movers(c, best, extra);
        best.Offer(list.entry[k], DistanceSq(c, palette_[list.entry[k]]));
        extra += list.distance[k] > reach;
      }
      if (list.complete) return Movers(c, best, extra);
    } else {
      extra += uint64_t(count_);
    }
    Scan(c, best);
    return best.entry;
  }

 private:
  static constexpr int kNeighbours = 32;
  struct TList {
    int size = 0;
    bool complete = false;
    int32_t distance[kNeighbours];  // as listed
    int32_t reach[kNeighbours];     // lowered by the drifts since
    float root[kNeighbours];        // √distance
    uint8_t entry[kNeighbours];
  };
  struct TBest {
    int entry;
    int32_t distance;
    void Offer(int j, int32_t d) {
      if (d < distance || (d == distance && j < entry)) {
        entry = j;
        distance = d;
      }
    }
  };

  // The walk's answer after trying the far movers.
  int Movers(const TWeightedColour& c, TBest& best, uint64_t& extra) const {
    for (int m = 0; m < movers_; ++m) best.Offer(mover_[m], DistanceSq(c, palette_[mover_[m]]));
    extra += uint64_t(movers_);
    return best.entry;
  }

  // Offers every entry that can be nearer than the best so far: in order of green away from the
  // colour's green on either side, up to where the green difference alone is too far.
  void Scan(const TWeightedColour& c, TBest& best) const {
    const int green = c.g;
    for (int at = firstAbove_[green]; at < count_; ++at) {
      const RGBQUAD& p = palette_[byGreen_[at]];
      if ((p.rgbGreen - green) * (p.rgbGreen - green) > best.distance) break;
      best.Offer(byGreen_[at], DistanceSq(c, p));
    }
    for (int at = firstAbove_[green] - 1; at >= 0; --at) {
      const RGBQUAD& p = palette_[byGreen_[at]];
      if ((green - p.rgbGreen) * (green - p.rgbGreen) > best.distance) break;
      best.Offer(byGreen_[at], DistanceSq(c, p));
    }
  }

  // Orders the entries by green as the palette is now.
  void SortByGreen();

  // Makes the lists; moved (null on the first making) is how far (squared) each entry moved since
  // the last.
  void List(const int32_t* moved);

  const RGBQUAD* palette_;
  int count_;
  bool listed_ = false;
  float drift_ = 0;    // a measure of how far the entries moved since the lists were made
  float slope_;        // the searches' extra work per unit of drift
  RGBQUAD made_[256];  // the palette the lists were made for
  int movers_ = 0;     // the entries that moved far since, in mover_, marked in moves_
  uint8_t mover_[256];
  bool moves_[256] = {};
  TList lists_[256];
  uint8_t byGreen_[256];       // the entries in order of green, then index
  uint16_t firstAbove_[256];   // per green value the first place in byGreen_ at or above it
};
