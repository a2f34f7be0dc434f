#include "formats/png_optimise.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "formats/png_idat.h"
#include "picture/conversion.h"
#include "picture/rec_picture.h"
#include "platform/global_memory.h"

namespace {

const std::string kPhase = "PNG 最適化中";
constexpr uint64_t kSampleAbovePixels = 1'000'000;
constexpr int kSampleBand = 16, kSampleEvery = 16;
constexpr size_t kKeptFromSample = 2;
constexpr size_t kCodingsKeptForOrders = 2;
// The sample is coded at memory level 9 alone, with the search for matches cut to kSampleChain
// tries: the ranking of the candidates stays, at a fraction of the time on smooth pictures.
constexpr int kSampleMemLevel = 9, kSampleChain = 1024;
constexpr size_t kIdatPiece = 8192;
// The race of the finalists on pictures of at least kRaceEvery · 2 bands: one band in kRaceEvery
// first; the others are coded only for the finalist of the fewest bytes on those bands.
constexpr size_t kRaceEvery = 4;

struct TCoding {
  int filter;  // 0 … 4 or kAdaptiveFilter
  int strategy;
  int memLevel;
};

// The codings tried, in the order that decides ties: every filter and strategy at memory level 9,
// then the unfiltered and adaptive rows with every strategy at memory level 8 (whose smaller hash
// finds other matches, now and then the better ones).
std::vector<TCoding> Codings() {
  std::vector<TCoding> codings;
  for (int f : {0, kAdaptiveFilter, 1, 2, 3, 4}) {
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE}) codings.push_back({f, strategy, 9});
    if (f == 0 || f == kAdaptiveFilter) codings.push_back({f, Z_HUFFMAN_ONLY, 9});
  }
  for (int f : {0, kAdaptiveFilter})
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE}) codings.push_back({f, strategy, 8});
  return codings;
}

TPngCoding LibpngCoding(const TCoding& c) {
  static constexpr int kMasks[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                                   PNG_ALL_FILTERS};
  return {kMasks[c.filter], 9, c.memLevel, c.strategy};
}

// A palette order: new index i holds old entry order[i].
using TOrder = std::vector<uint8_t>;

std::vector<TOrder> PaletteOrders(const BITMAPINFOHEADER& h, const uint8_t* bits, bool keepFirst) {
  const uint32_t n = h.biClrUsed;
  TOrder identity(n);
  std::iota(identity.begin(), identity.end(), 0);
  std::vector<TOrder> orders = {identity};
  if (h.biBitCount != 8 || n < 3) return orders;
  uint64_t counts[256] = {};
  const size_t stride = BmpRowStride(h.biWidth, 8);
  for (int y = 0; y < h.biHeight; ++y) {
    const uint8_t* row = bits + size_t(y) * stride;
    for (int x = 0; x < h.biWidth; ++x) ++counts[row[x]];
  }
  const RGBQUAD* table = BmpColorTable(&h);
  auto luminance = [&](uint8_t i) { return 299 * table[i].rgbRed + 587 * table[i].rgbGreen + 114 * table[i].rgbBlue; };
  const ptrdiff_t from = keepFirst ? 1 : 0;
  TOrder byUse = identity, byLuminance = identity;
  std::stable_sort(byUse.begin() + from, byUse.end(), [&](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });
  std::stable_sort(byLuminance.begin() + from, byLuminance.end(),
                   [&](uint8_t a, uint8_t b) { return luminance(a) < luminance(b); });
  for (const TOrder& o : {byUse, byLuminance})
    if (std::find(orders.begin(), orders.end(), o) == orders.end()) orders.push_back(o);
  return orders;
}

// A copy of the picture with its palette entries in the order; the pixels keep their colours. With
// pack, packed to the PNG depth of its colour count as the plain writer packs it.
void PreparedCopy(TrecPicture& copy, const TrecPicture& source, const TOrder& order, bool pack) {
  RecPictureCopy(copy, source, false);
  if (copy.pBIHeader->biBitCount > 8) return;
  if (copy.pBIHeader->biBitCount == 8 && order.size() > 1) {
    RGBQUAD* table = BmpColorTable(copy.pBIHeader);
    std::vector<RGBQUAD> old(table, table + order.size());
    uint8_t newIndex[256] = {};
    for (size_t i = 0; i < order.size(); ++i) {
      table[i] = old[order[i]];
      newIndex[order[i]] = static_cast<uint8_t>(i);
    }
    const size_t image = BmpImageSize(*copy.pBIHeader);
    for (size_t i = 0; i < image; ++i) copy.pBits[i] = newIndex[copy.pBits[i]];
  }
  if (!pack) return;
  const uint32_t k = copy.pBIHeader->biClrUsed;
  if (k <= 2)
    ConvBmpTo1(copy.pBIHeader, copy.pBits);
  else if (k <= 4)
    ConvBmpTo2(copy.pBIHeader, copy.pBits);
  else if (k <= 16)
    ConvBmpTo4(copy.pBIHeader, copy.pBits);
}

TPngRows RowsOf(const TrecPicture& p) {
  const BITMAPINFOHEADER& h = *p.pBIHeader;
  return {p.pBits, BmpRowStride(h.biWidth, h.biBitCount), h.biWidth, h.biHeight, h.biBitCount, {}};
}

// One band of kSampleBand rows out of every kSampleBand · kSampleEvery.
TPngRows SampleOf(TPngRows rows) {
  for (int y = 0; y < rows.height; ++y)
    if (y % (kSampleBand * kSampleEvery) < kSampleBand) rows.rows.push_back(y);
  return rows;
}

// Runs work(i) for i < count on every core; the calling thread reports the share done (doneBefore
// and total in tasks) and passes a cancel on through stop. Returns false when cancelled; the first
// exception of a task is raised again.
template <class Work>
bool RunAll(size_t count, Work work, int Index, TProgressCallback OnProgress, bool& Cancel, std::atomic<bool>& stop,
            size_t doneBefore, size_t total) {
  std::atomic<size_t> next{0};
  size_t done = 0;
  std::exception_ptr failure;
  std::mutex mutex;
  std::condition_variable progressed;
  auto worker = [&] {
    for (size_t i; !stop && (i = next++) < count;) {
      std::exception_ptr e;
      try {
        work(i);
      } catch (...) {
        e = std::current_exception();
      }
      std::lock_guard lock(mutex);
      if (e && !failure) failure = e;
      if (e) stop = true;
      ++done;
      progressed.notify_all();
    }
  };
  const size_t threads = std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (size_t t = OnProgress ? 0 : 1; t < threads; ++t) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer threads
    }
  }
  if (!OnProgress || pool.empty()) {
    worker();
  } else {
    // Reports at once and then while the workers run, so that even work that ends before the first
    // wait is over is heard and can be cancelled.
    std::unique_lock lock(mutex);
    for (;;) {
      const size_t d = done;
      lock.unlock();
      OnProgress(Index, static_cast<int>((doneBefore + d) * 100 / total), kPhase, Cancel);
      lock.lock();
      if (Cancel) stop = true;
      if (done >= count || stop) break;
      progressed.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
  return !Cancel;
}

void PutUint32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  PutUint32(out, static_cast<uint32_t>(n));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + n);
  PutUint32(out, static_cast<uint32_t>(crc32(0L, out.data() + start, static_cast<uInt>(n + 4))));
}

// The file: the chunks the plain writer writes, around our own image data.
std::vector<uint8_t> PngFile(const TrecPicture& p, int iTransCol, const std::vector<uint8_t>& idat) {
  static const uint8_t kSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
  const BITMAPINFOHEADER& h = *p.pBIHeader;
  std::vector<uint8_t> out(kSignature, kSignature + 8), ihdr;
  PutUint32(ihdr, static_cast<uint32_t>(h.biWidth));
  PutUint32(ihdr, static_cast<uint32_t>(h.biHeight));
  const bool palette = h.biBitCount <= 8;
  ihdr.insert(ihdr.end(), {static_cast<uint8_t>(palette ? h.biBitCount : 8), static_cast<uint8_t>(palette ? 3 : 2), 0, 0, 0});
  PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
  if (palette) {
    std::vector<uint8_t> plte;
    const RGBQUAD* table = BmpColorTable(&h);
    for (uint32_t i = 0; i < h.biClrUsed; ++i) plte.insert(plte.end(), {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue});
    PutChunk(out, "PLTE", plte.data(), plte.size());
    const uint8_t transparentEntry0 = 0;
    if (iTransCol == 0) PutChunk(out, "tRNS", &transparentEntry0, 1);
  } else if (iTransCol >= 0) {
    const uint8_t colour[6] = {0, static_cast<uint8_t>(iTransCol), 0, static_cast<uint8_t>(iTransCol >> 8), 0,
                               static_cast<uint8_t>(iTransCol >> 16)};
    PutChunk(out, "tRNS", colour, 6);
  }
  for (size_t at = 0; at < idat.size(); at += kIdatPiece)
    PutChunk(out, "IDAT", idat.data() + at, std::min(kIdatPiece, idat.size() - at));
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

struct TCandidate {
  size_t picture;  // palette order
  TCoding coding;
};

// The candidates' files through our own image data, in bands on every core; the file of the
// smallest, or empty when cancelled.
class TBandSearch {
 public:
  TBandSearch(const std::vector<TrecPicture>& pictures, int iTransCol, int Index, TProgressCallback OnProgress,
              bool& Cancel)
      : pictures_(pictures), transCol_(iTransCol), index_(Index), progress_(OnProgress), cancel_(Cancel) {}

  // candidates: for each palette order, the codings in the same order.
  std::vector<uint8_t> Run(const std::vector<TCandidate>& candidates, size_t codings) {
    const TPngRows whole = RowsOf(pictures_[0]);
    const size_t wholeBands = DeflateBands(whole).size();
    const bool sampled = uint64_t(whole.width) * uint64_t(whole.height) > kSampleAbovePixels &&
                         whole.height > kSampleBand * kSampleEvery;
    std::vector<size_t> all(candidates.size());
    std::iota(all.begin(), all.end(), 0);
    if (!sampled) {
      total_ = candidates.size() * wholeBands;
      return Race(candidates, all, false);
    }
    // On the sample: every coding at the sample's memory level of the palette as it is, then the
    // other orders with the best codings of the first; the best of all these race on the whole
    // picture.
    const size_t sampleBands = DeflateBands(SampleOf(whole)).size(), orders = candidates.size() / codings;
    const size_t codingsKept = std::min(kCodingsKeptForOrders, codings);
    std::vector<size_t> tried;
    for (size_t c = 0; c < codings; ++c)
      if (candidates[c].coding.memLevel == kSampleMemLevel) tried.push_back(c);
    total_ = (tried.size() + (orders - 1) * codingsKept) * sampleBands + kKeptFromSample * wholeBands;
    std::vector<size_t> sizes = SampleSizes(candidates, tried);
    if (cancel_) return {};
    std::vector<size_t> more;
    for (size_t o = 1; o < orders; ++o)
      for (size_t c : Smallest(tried, sizes, codingsKept)) more.push_back(o * codings + c);
    const std::vector<size_t> moreSizes = SampleSizes(candidates, more);
    if (cancel_) return {};
    tried.insert(tried.end(), more.begin(), more.end());
    sizes.insert(sizes.end(), moreSizes.begin(), moreSizes.end());
    return Race(candidates, Finalists(candidates, tried, sizes, kKeptFromSample), true);
  }

 private:
  using TBandCodes = std::vector<TBandCode>;  // of one candidate, one per band of the whole picture

  // The tried candidates from the smallest size up (the earlier candidate first on equal sizes).
  static std::vector<size_t> Ranked(const std::vector<size_t>& tried, const std::vector<size_t>& sizes) {
    std::vector<size_t> rank(tried.size());
    std::iota(rank.begin(), rank.end(), 0);
    std::stable_sort(rank.begin(), rank.end(), [&](size_t a, size_t b) {
      return sizes[a] != sizes[b] ? sizes[a] < sizes[b] : tried[a] < tried[b];
    });
    for (size_t& r : rank) r = tried[r];
    return rank;
  }

  // The n candidates of the smallest sizes, in candidate order.
  static std::vector<size_t> Smallest(const std::vector<size_t>& tried, const std::vector<size_t>& sizes, size_t n) {
    std::vector<size_t> chosen = Ranked(tried, sizes);
    chosen.resize(std::min(n, chosen.size()));
    std::sort(chosen.begin(), chosen.end());
    return chosen;
  }

  // The same, leaving out a candidate that differs from a smaller one by its memory level alone (the
  // two files rarely differ by more than a few bytes in ten thousand, and each costs a whole coding).
  static std::vector<size_t> Finalists(const std::vector<TCandidate>& candidates, const std::vector<size_t>& tried,
                                       const std::vector<size_t>& sizes, size_t n) {
    std::vector<size_t> chosen;
    for (size_t c : Ranked(tried, sizes)) {
      if (chosen.size() == n) break;
      const TCandidate& k = candidates[c];
      const bool twin = std::any_of(chosen.begin(), chosen.end(), [&](size_t o) {
        return candidates[o].picture == k.picture && candidates[o].coding.filter == k.coding.filter &&
               candidates[o].coding.strategy == k.coding.strategy;
      });
      if (!twin) chosen.push_back(c);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
  }

  // One band of one candidate to code into out.
  struct TTask {
    size_t candidate, band;
    TBandCode* out;
  };

  // Codes the tasks on every core, on the sample's rows or the whole picture's.
  void Code(const std::vector<TCandidate>& candidates, const std::vector<TTask>& tasks, bool onSample) {
    std::vector<TPngRows> rows;
    for (const TrecPicture& p : pictures_) rows.push_back(onSample ? SampleOf(RowsOf(p)) : RowsOf(p));
    const std::vector<TDeflateBand> bands = DeflateBands(rows[0]);
    auto work = [&](size_t i) {
      const TTask& task = tasks[i];
      const TCandidate& candidate = candidates[task.candidate];
      *task.out = DeflateBand(rows[candidate.picture], bands[task.band], candidate.coding.filter, 9,
                              candidate.coding.memLevel, candidate.coding.strategy, task.band + 1 == bands.size(),
                              onSample ? kSampleChain : 0);
      if (onSample) task.out->bytes = std::vector<uint8_t>(task.out->bytes.size());  // only the size is needed
    };
    std::atomic<bool> stop{false};
    RunAll(tasks.size(), work, index_, progress_, cancel_, stop, done_, total_);
    done_ += tasks.size();
  }

  // The compressed size of each chosen candidate on the sample.
  std::vector<size_t> SampleSizes(const std::vector<TCandidate>& candidates, const std::vector<size_t>& chosen) {
    const size_t bands = DeflateBands(SampleOf(RowsOf(pictures_[0]))).size();
    std::vector<TBandCodes> codes(chosen.size(), TBandCodes(bands));
    std::vector<TTask> tasks;
    for (size_t c = 0; c < chosen.size(); ++c)
      for (size_t b = 0; b < bands; ++b) tasks.push_back({chosen[c], b, &codes[c][b]});
    Code(candidates, tasks, true);
    std::vector<size_t> sizes(chosen.size());
    for (size_t c = 0; c < chosen.size(); ++c)
      for (const TBandCode& b : codes[c]) sizes[c] += b.bytes.size();
    return sizes;
  }

  // The chosen candidates coded whole, the file of the smallest. With race on a picture of enough
  // bands, one band in kRaceEvery first, then the others only for the candidate of the fewest bytes
  // so far (the earlier one on a tie). The exact sizes decide, so the result does not depend on the
  // number of cores.
  std::vector<uint8_t> Race(const std::vector<TCandidate>& candidates, const std::vector<size_t>& chosen, bool race) {
    const size_t bands = DeflateBands(RowsOf(pictures_[0])).size();
    const size_t every = race && bands >= 2 * kRaceEvery ? kRaceEvery : 1;
    auto inFirstRound = [every](size_t b) { return b % every == every / 2; };
    std::vector<TBandCodes> codes(chosen.size(), TBandCodes(bands));
    auto round = [&](const std::vector<size_t>& who, bool first) {
      std::vector<TTask> tasks;
      for (size_t c : who)
        for (size_t b = 0; b < bands; ++b)
          if (inFirstRound(b) == first) tasks.push_back({chosen[c], b, &codes[c][b]});
      Code(candidates, tasks, false);
    };
    auto bytes = [&](size_t c) {
      size_t n = 0;
      for (const TBandCode& b : codes[c]) n += b.bytes.size();
      return n;
    };
    std::vector<size_t> who(chosen.size());
    std::iota(who.begin(), who.end(), 0);
    round(who, true);
    if (cancel_) return {};
    auto fewest = [&] {
      size_t best = who.front();
      for (size_t c : who)
        if (bytes(c) < bytes(best)) best = c;
      return best;
    };
    if (every > 1) {
      size_t firstBands = 0;
      for (size_t b = 0; b < bands; ++b) firstBands += inFirstRound(b);
      done_ += (who.size() - 1) * (bands - firstBands);
      who = {fewest()};
      round(who, false);
      if (cancel_) return {};
    }
    const size_t best = fewest();
    return PngFile(pictures_[candidates[chosen[best]].picture], transCol_, JoinBands(codes[best]));
  }

  const std::vector<TrecPicture>& pictures_;
  int transCol_, index_;
  TProgressCallback progress_;
  bool& cancel_;
  size_t done_ = 0, total_ = 0;
};

// Interlaced pictures: every candidate through libpng's writer on every core.
std::vector<uint8_t> LibpngSearch(const std::vector<TrecPicture>& pictures, const std::vector<TCandidate>& candidates,
                                  int iTransCol, int Index, TProgressCallback OnProgress, bool& Cancel) {
  std::mutex mutex;
  size_t bestSize = SIZE_MAX, best = SIZE_MAX;
  std::vector<uint8_t> bestBytes;
  auto work = [&](size_t i) {
    TMemoryStream s;
    bool cancel = false;
    const TrecPicture& p = pictures[candidates[i].picture];
    PNGSaveToStream(s, p.pBIHeader, p.pBits, iTransCol, true, 0, {}, cancel, LibpngCoding(candidates[i].coding));
    std::lock_guard lock(mutex);
    if (s.Data().size() < bestSize || (s.Data().size() == bestSize && i < best)) {
      bestSize = s.Data().size();
      best = i;
      bestBytes = s.Data();
    }
  };
  std::atomic<bool> stop{false};
  if (!RunAll(candidates.size(), work, Index, OnProgress, Cancel, stop, 0, candidates.size())) return {};
  return bestBytes;
}

}  // namespace

void PNGSaveOptimised(TStream& stream, const BITMAPINFOHEADER* header, const uint8_t* bits, int iTransCol,
                      bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel) {
  Cancel = false;
  if (!header || header->biWidth <= 0 || header->biHeight <= 0)
    throw EUserError("PNGSaveToStream: biWidth or biHeight = 0");
  // Pictures with opacity keep their entries' order (their tRNS is as short as it gets) and take
  // libpng's coding.
  if (iTransCol == kPngAlpha || header->biBitCount == 32) {
    PNGSaveToStream(stream, header, bits, iTransCol, bInterlace, Index, OnProgress, Cancel);
    return;
  }
  const bool palette = header->biBitCount <= 8;
  if (palette) {
    if (iTransCol != -1 && iTransCol != 0) throw EUserError("WritePngFile: Illegal iTransCol");
    if (header->biBitCount == 0) throw EUserError("pBInfoTmp.bmiHeader.biBitCount = 0");
    if (header->biClrUsed > 256 || sizeof(BITMAPINFOHEADER) + 4 * size_t(header->biClrUsed) > GlobalSizeV(header))
      throw EUserError("pBInfoTmp.bmiHeader.biBitCount");
  } else if (header->biBitCount != 24) {
    throw EUserError("PNGSaveToStream: Illegal biBitCount");
  }
  if (palette && header->biClrUsed == 0) {  // no palette to write: the plain writer gives libpng's error
    PNGSaveToStream(stream, header, bits, iTransCol, bInterlace, Index, OnProgress, Cancel);
    return;
  }

  const TrecPicture source{nullptr, const_cast<BITMAPINFOHEADER*>(header), const_cast<uint8_t*>(bits), {}};
  const std::vector<TOrder> orders = palette ? PaletteOrders(*header, bits, iTransCol == 0) : std::vector<TOrder>(1);
  std::vector<TrecPicture> pictures(orders.size());
  struct TGuard {
    std::vector<TrecPicture>& list;
    ~TGuard() {
      for (TrecPicture& p : list) RecPictureFree(p);
    }
  } guard{pictures};
  // Interlaced pictures are packed by libpng's writer itself.
  for (size_t o = 0; o < orders.size(); ++o) PreparedCopy(pictures[o], source, orders[o], !bInterlace);
  std::vector<TCandidate> candidates;
  for (size_t o = 0; o < orders.size(); ++o)
    for (const TCoding& c : Codings()) candidates.push_back({o, c});

  const std::vector<uint8_t> file =
      bInterlace ? LibpngSearch(pictures, candidates, iTransCol, Index, OnProgress, Cancel)
                 : TBandSearch(pictures, iTransCol, Index, OnProgress, Cancel).Run(candidates, Codings().size());
  if (Cancel) {
    stream.SetSize(0);
    return;
  }
  stream.WriteBuffer(file.data(), file.size());
}

void WriteOptimisedPngFile(const std::string& name, const BITMAPINFOHEADER* header, const uint8_t* bits,
                           int iTransCol, bool bInterlace, int Index, TProgressCallback OnProgress, bool& Cancel) {
  TAtomicFileStream stream(name);
  PNGSaveOptimised(stream, header, bits, iTransCol, bInterlace, Index, OnProgress, Cancel);
  if (!Cancel) stream.Commit();
}
