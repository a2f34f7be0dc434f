// The colour picker's state and arithmetic without any window: the current and the old colour,
// the six channels in internal units (R, G, B 0–255; H thousandths of a degree; S 0–256; V 0–255),
// the selected channel, what the fields show, what typing into them stores, the colours of the
// continuous field and bar, and the block grids of the full-colour, palette and web pages with the
// texts and text colours of their hints.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "colour_dialog/colour_hsv.h"
#include "platform/bitmap_types.h"

enum TChannel { chRed = 0, chGreen, chBlue, chHue, chSat, chBri };

struct TChannelInfo {
  int internalMax;  // R, G, B 255; H 360000; S 256; V 255
  int shownMax;     // the field's maximum: 255, 360, 100
  int barBlocks;    // blocks of the bar in the block display
  TChannel horizontal, vertical;  // the field's axes while this channel is selected
};
const TChannelInfo& ChannelInfo(int channel);

// Display kinds besides the selected channel on the full-colour page.
constexpr int kDisplayPalette = 6, kDisplayWeb = 7;

// Round to nearest with ties to even, of num / den (den > 0).
int RoundEven(int64_t num, int64_t den);
// Round to nearest with ties away from zero, of num / den (den > 0).
int RoundHalfAwayDiv(int64_t num, int64_t den);

class TColourPicker {
 public:
  TColorRef Colour() const { return colour_; }
  TColorRef OldColour() const { return old_; }
  int Value(int channel) const { return values_[channel]; }
  int Selected() const { return selected_; }
  void Select(int channel) { selected_ = channel; }

  // The colour the dialog starts with: old and current colour, channels computed.
  void Start(TColorRef colour);
  // A colour chosen in any way; with keepHsv the hue, saturation and brightness stay as they are.
  void SetColour(TColorRef colour, bool keepHsv);
  // A channel set in internal units: the other model follows, then the colour.
  void SetChannel(int channel, int value);
  // Several channels of one model at once (a point of the field): R, G, B or H, S, V.
  void SetChannels(int channelA, int valueA, int channelB, int valueB);

  // What a field shows: R, G, B as they are, hue in degrees, saturation and brightness in percent.
  int Shown(int channel) const;
  // A typed value (already parsed) clamped to the field's maximum and stored in internal units;
  // false when nothing changed.
  bool Typed(int channel, int shownValue);

  // The colour of the channels with one or two of them replaced (internal units).
  TColorRef ColourWith(int channelA, int valueA, int channelB = -1, int valueB = 0) const;

 private:
  // H, S, V from R, G, B.
  void HsvFromChannels();

  TColorRef colour_ = 0, old_ = 0;
  int values_[6] = {};
  int selected_ = chRed;
};

// The block grids: columns × rows of a display kind (0–5 the full-colour field by channel,
// kDisplayPalette, kDisplayWeb) and the bar's blocks.
struct TGridSize {
  int columns, rows;
};
TGridSize BlockGridSize(int displayKind);

// One block: its colour, and for the H, S, V grids the H, S, V values it stands for.
struct TBlock {
  TColorRef colour;
  std::optional<THsv> hsv;
};
// Block (column j, row i) of a grid, or nothing for an empty cell; the full-colour grids take the
// selected channel's current value from the picker.
std::optional<TBlock> GridBlock(const TColourPicker& picker, int displayKind, int j, int i);
// Block k of the bar of the selected channel (0 at the top).
TBlock BarBlock(const TColourPicker& picker, int k);

// The hint of a grid block and of a bar block ("RGB = $RRGGBB" or the H, S, V lines).
std::string GridHint(const TColourPicker& picker, int displayKind, int j, int i);
std::string BarHint(const TColourPicker& picker, int k);
// Black text on light blocks, white on dark ones.
TColorRef HintTextColour(TColorRef background);
// "$RRGGBB" order of a colour 0x00BBGGRR, upper case, six digits.
std::string RgbHex(TColorRef colour);
