/*
 * Searches several lines of candidates in parallel for the smallest encoded file whose PSNR
 * reaches a floor. The TSearch constructor turns the allowed formats into TLine objects whose
 * callbacks do the encoding. Run gives each line to Bisect as one task, then merges the results in
 * line order. Bisect reads figures from make and calls files only where a line puts off its
 * encoding. The callbacks capture the TSearch object by pointer, so it must stay in place and
 * alive until Run returns.
 */
#include "engine/smallest_file.h"

#include <algorithm>
#include <functional>
#include <map>

#include "engine/parallel_tasks.h"
#include "engine/variant_save.h"
#include "picture/palette_construction.h"
#include "picture/psnr.h"

namespace {

const std::string kPhase = "最小ファイル探索中";
constexpr int kMostSteps = 9;  // bisection steps of the longest line (101 qualities)
constexpr int kRefineIterations = 5;
constexpr int kWebpThoroughMethod = 6;

// One made candidate: its figure and, per format, its file.
struct TTrial {
  TPsnr psnr;
  std::vector<TSmallestFile> files;
};

// A line of candidates: parameter lo … hi, the figure rising with it (near enough for bisection).
// make gives the figure and, where it needs them for the figure, the files; files (when set) makes
// the files of the chosen parameter only.
struct TLine {
  int lo = 0, hi = 0;
  std::function<TTrial(int parameter, bool& cancel)> make;
  std::function<std::vector<TSmallestFile>(int parameter, bool& cancel)> files;
};

// The task runner's reports (whole lines done, percent of one more) as the percent of the search.
struct TWholeSearch {
  TProgressCallback progress;
  int lines = 1;
  void Report(int done, int percent, const std::string& phase, bool& cancel) {
    // With 8 lines, 3 done and 40 percent of another, this reports 340 / 8 = 42. The max keeps the
    // divisor above zero when there are no lines.
    progress(0, std::min(100, (done * 100 + percent) / std::max(lines, 1)), phase, cancel);
  }
  TProgressCallback Callback() {
    // An unset progress yields an empty callback, so the runner never reaches Report with nothing
    // to call.
    return progress ? TProgressCallback::Of<TWholeSearch, &TWholeSearch::Report>(*this) : TProgressCallback{};
  }
};

// Identical pictures pass whatever the floor is, without a decibel value, which would be infinite
// at zero error.
bool Reaches(const TPsnr& psnr, double floor) { return psnr.Identical() || psnr.Decibels() >= floor; }
// A finite substitute for infinity, so that figures can be compared with a plain greater-than.
double Figure(const TPsnr& psnr) { return psnr.Identical() ? 1e9 : psnr.Decibels(); }

class TSearch {
 public:
  TSearch(const TPictureDocument& document, double minPsnr, const std::vector<TFileFormat>& formats)
      : doc_(document), floor_(minPsnr) {
    auto allowed = [&](TFileFormat f) { return std::find(formats.begin(), formats.end(), f) != formats.end(); };
    std::vector<TFileFormat> palette;
    // PNG and GIF share the palette lines, since the figure depends on the colour reduction and
    // not on the container. Each line's chosen reduction is then written in both formats if both
    // are allowed.
    for (TFileFormat f : {TFileFormat::Png, TFileFormat::Gif})
      if (allowed(f)) palette.push_back(f);
    if (!palette.empty())
      for (bool refine : {false, true})
        for (bool dither : {false, true}) lines_.push_back(PaletteLine(palette, refine, dither));
    if (allowed(TFileFormat::Png)) lines_.push_back(Single(FullColourPng()));
    if (allowed(TFileFormat::Jpeg)) lines_.push_back(LossyLine(TFileFormat::Jpeg, 1));
    if (allowed(TFileFormat::Webp)) {
      lines_.push_back(LossyLine(TFileFormat::Webp, 0));
      lines_.push_back(Single(LosslessWebp()));
    }
    if (allowed(TFileFormat::Avif))
      for (bool chroma444 : {false, true}) lines_.push_back(LossyLine(TFileFormat::Avif, 0, chroma444));
    // The caller's order is kept for breaking ties in Better; it does not affect the order of the
    // lines.
    order_ = formats;
  }

  TSmallestSearch Run(TProgressCallback progress, bool& cancel) {
    std::vector<TSmallestSearch> results(lines_.size());
    TParallelTasks tasks;
    tasks.count = static_cast<int>(lines_.size());
    // Each task writes only the slot of its own line, so the results need no lock and are read
    // after the runner has returned.
    tasks.work = [&](int i, TProgressCallback taskProgress) { results[size_t(i)] = Bisect(lines_[size_t(i)], taskProgress); };
    TSmallestSearch answer;
    TWholeSearch whole{progress, tasks.count};
    if (!RunParallelTasks(tasks, whole.Callback()) || cancel) {
      answer.cancelled = cancel = true;
      return answer;
    }
    for (const TSmallestSearch& r : results) {
      if (r.cancelled) {
        answer.cancelled = cancel = true;
        return answer;
      }
      // Better is strict, so at equal size and format the earlier line keeps its place, for
      // example the plain palette line before the refined one.
      if (r.found && (!answer.found || Better(r.best, answer.best))) answer.best = r.best;
      answer.found = answer.found || r.found;
      // Lines that found a file leave closest empty. Lines that missed the floor can still fill
      // answer.closest when another line succeeded, so found has to be looked at first.
      if (!r.closest.bytes) continue;
      if (!answer.closest.bytes || Figure(r.closest.psnr) > Figure(answer.closest.psnr)) answer.closest = r.closest;
    }
    return answer;
  }

 private:
  // Smaller, or as small and of a format asked for earlier.
  bool Better(const TSmallestFile& a, const TSmallestFile& b) const {
    if (a.Size() != b.Size()) return a.Size() < b.Size();
    // The position in the requested list is the rank; a lower one wins.
    auto rank = [&](TFileFormat f) { return std::find(order_.begin(), order_.end(), f) - order_.begin(); };
    return rank(a.format) < rank(b.format);
  }

  // The lowest parameter of the line reaching the floor, its smallest file; else the file of the
  // highest parameter as the closest.
  TSmallestSearch Bisect(const TLine& line, TProgressCallback progress) {
    // A std::map keeps its elements in place when others are inserted, which lets trial return
    // references into it.
    std::map<int, TTrial> made;
    bool cancel = false;
    int steps = 0;
    auto trial = [&](int p) -> const TTrial& {
      auto it = made.find(p);
      if (it != made.end()) return it->second;
      // Only candidates not yet made count as steps. A palette line needs at most 9: its top, then
      // 8 halvings of the 255 counts from 2 to 256.
      if (progress) progress(0, std::min(100, 100 * ++steps / kMostSteps), kPhase, cancel);
      // A trial cut short by cancel is stored as well, so the flag must be tested before its
      // figure is used.
      return made.emplace(p, line.make(p, cancel)).first->second;
    };
    TSmallestSearch result;
    // The top is measured first: if it misses the floor, the line is given up after one probe, and
    // otherwise it establishes the condition on hi that the loop relies on.
    const TTrial& top = trial(line.hi);
    if (cancel) {
      result.cancelled = true;
      return result;
    }
    if (!Reaches(top.psnr, floor_)) {
      TTrial closest = top;
      if (line.files) closest.files = line.files(line.hi, cancel);
      if (!closest.files.empty()) result.closest = Smallest(closest);
      return result;
    }
    int lo = line.lo, hi = line.hi;  // hi reaches the floor
    while (lo < hi) {
      // If quality 62 of 1 … 100 is the lowest that reaches the floor, the probes after 100 are
      // 50, 75, 63, 57, 60, 62 and 61, and lo and hi meet at 62. Rounding down keeps mid below hi,
      // so the range shrinks at each step.
      const int mid = lo + (hi - lo) / 2;
      const TTrial& t = trial(mid);
      if (cancel) {
        result.cancelled = true;
        return result;
      }
      if (Reaches(t.psnr, floor_))
        hi = mid;
      else
        lo = mid + 1;
    }
    // The entry exists, because hi is either the top or a mid that was tried and reached the
    // floor.
    TTrial& chosen = made.at(hi);
    if (line.files) chosen.files = line.files(hi, cancel);
    if (cancel) {
      result.cancelled = true;
      return result;
    }
    result.best = Smallest(chosen);
    // Reaching the floor is not enough: without bytes the line does not count as found.
    result.found = result.best.bytes != nullptr;
    return result;
  }

  TSmallestFile Smallest(const TTrial& t) const {
    if (t.files.empty()) return {};
    TSmallestFile best = t.files.front();
    for (const TSmallestFile& f : t.files)
      if (Better(f, best)) best = f;
    return best;
  }

  static TLine Single(std::function<TTrial(bool&)> make) {
    // With lo equal to hi, Bisect tries the single candidate as the top and skips its loop.
    return {0, 0, [make](int, bool& cancel) { return make(cancel); }, nullptr};
  }

  // The file of a picture in a format, with the settings' options.
  TSmallestFile Prepare(TFileFormat format, const TVariantFile& file, const std::string& parameter, const TPsnr& psnr,
                        bool& cancel) const {
    TPreparedFile prepared;
    PrepareFile(format, file, prepared, 0, {}, &cancel);
    return {format, parameter, psnr, prepared.bytes};
  }

  // The palette line's figures come from the reductions alone; its files are made for the chosen
  // colour count only, as PNG and GIF.
  TLine PaletteLine(std::vector<TFileFormat> formats, bool refine, bool dither) {
    TReductionQuality quality;
    if (refine) quality.refineIterations = kRefineIterations;
    auto settingsOf = [this, quality, dither](int colours) {
      TVariantSettings settings = doc_.PaletteSettings(colours, dither, quality);
      // The palette lines all point at the one cache in this object, which outlives the settings
      // made here.
      settings.reduce.splits = &splits_;
      settings.optimize = true;
      return settings;
    };
    auto make = [this, settingsOf](int colours, bool& cancel) {
      // Only the figure leaves this function; neither the picture nor a file is kept for the
      // probes.
      TVariantResult made = MakeVariant(doc_.Trimmed(), settingsOf(colours), 0, {}, cancel);
      TPictureGuard guard(made.picture);
      TTrial trial;
      if (!cancel && made.picture.pBits) trial.psnr = doc_.QualityOf(made.picture);
      return trial;
    };
    auto files = [this, settingsOf, formats, quality, dither](int colours, bool& cancel) {
      const TVariantSettings settings = settingsOf(colours);
      // The reduction is repeated with the same settings, because make kept nothing but its
      // figure.
      TVariantResult made = MakeVariant(doc_.Trimmed(), settings, 0, {}, cancel);
      TPictureGuard guard(made.picture);
      std::vector<TSmallestFile> out;
      if (cancel || !made.picture.pBits) return out;
      const TPsnr psnr = doc_.QualityOf(made.picture);
      const std::string parameter = "colors=" + std::to_string(colours) + (quality.refineIterations ? " refine" : "") +
                                    (dither ? " dither" : "");
      const TVariantFile file = DescribeVariantFile(settings, doc_.Trimmed(), &made.picture, false);
      for (TFileFormat f : formats) out.push_back(Prepare(f, file, parameter, psnr, cancel));
      return out;
    };
    return {2, 256, make, files};
  }

  TLine LossyLine(TFileFormat format, int lowest, bool chroma444 = false) {
    return {lowest, 100, [this, format, chroma444](int quality, bool& cancel) {
              TVariantSettings settings;
              settings.form = format == TFileFormat::Jpeg   ? TVariantForm::Jpeg
                              : format == TFileFormat::Webp ? TVariantForm::Webp
                                                            : TVariantForm::Avif;
              // This field carries the quality for WebP and AVIF too, not just for JPEG.
              settings.jpegQuality = quality;
              settings.optimize = true;
              settings.chroma444 = chroma444;
              settings.reduce.transparency = TrimmedTransparency(doc_.Range());
              return Lossy(format, settings, "quality=" + std::to_string(quality) + (chroma444 ? " 4:4:4" : ""), cancel);
            },
            nullptr};
  }

  // A lossy file and the figure of its decoded picture. WebP is made with the most thorough method.
  TTrial Lossy(TFileFormat format, const TVariantSettings& settings, const std::string& parameter, bool& cancel) const {
    TTrial trial;
    TVariantFile file = DescribeVariantFile(settings, doc_.Trimmed(), nullptr, false);
    file.webpMethod = kWebpThoroughMethod;
    TSmallestFile made = Prepare(format, file, parameter, {}, cancel);
    if (cancel || !made.bytes) return trial;
    // The figure comes from decoding the finished bytes, so the file has to be made first, with an
    // empty figure filled in here. It is stored twice: Bisect compares the trial's, and the caller
    // gets the file's.
    made.psnr = trial.psnr = doc_.LossyQuality(format, *made.bytes, 0, {}, cancel);
    trial.files.push_back(made);
    return trial;
  }

  std::function<TTrial(bool&)> FullColourPng() {
    return [this](bool& cancel) {
      TVariantSettings settings;
      settings.optimize = true;
      // Only the opacity is taken over here, while the lossy lines and lossless WebP take the
      // whole transparency.
      settings.reduce.transparency.opacity = TrimmedTransparency(doc_.Range()).opacity;
      TTrial trial;  // identical pixels: an infinite figure
      trial.files.push_back(
          Prepare(TFileFormat::Png, DescribeVariantFile(settings, doc_.Trimmed(), nullptr, false), "16M", {}, cancel));
      return trial;
    };
  }

  std::function<TTrial(bool&)> LosslessWebp() {
    return [this](bool& cancel) {
      TVariantSettings settings;
      settings.form = TVariantForm::Webp;
      settings.lossless = true;
      settings.reduce.transparency = TrimmedTransparency(doc_.Range());
      // Despite being lossless, this candidate is decoded and measured like a lossy one, so its
      // figure is not assumed to be infinite.
      return Lossy(TFileFormat::Webp, settings, "lossless", cancel);
    };
  }

  const TPictureDocument& doc_;
  double floor_;
  std::vector<TLine> lines_;
  std::vector<TFileFormat> order_;
  TPaletteSplitCache splits_;
};

}  // namespace

TSmallestSearch FindSmallestFile(const TPictureDocument& document, double minPsnr,
                                 const std::vector<TFileFormat>& formats, TProgressCallback progress, bool& cancel) {
  if (!document.HasPicture()) throw EUserError("FindSmallestFile: no picture");
  // The temporary lives to the end of this statement, which keeps the pointers held by its
  // callbacks valid throughout Run.
  return TSearch(document, minPsnr, formats).Run(progress, cancel);
}
