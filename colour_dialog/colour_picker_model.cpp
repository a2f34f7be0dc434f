/*
 * Holds the state of the colour picker and computes the colours and hint texts of its block grids
 * and channel bar. TColourPicker keeps six channel values beside the packed colour: an RGB change
 * recomputes HSV, while an HSV change recomputes RGB and leaves HSV as set. The grid and bar
 * functions only read the picker, deriving each block from its position and the current channel
 * values. Channel numbers double as grid kinds, followed by the palette and web grids.
 */
#include "colour_dialog/colour_picker_model.h"

#include <algorithm>
#include <cstdio>

namespace {

// Indexed by channel. The last two entries name the channels that vary along a grid's columns and
// rows, and must agree with GridBlock: for red, blue runs across and green down.
constexpr TChannelInfo kChannels[6] = {
    {255, 255, 16, chBlue, chGreen}, {255, 255, 16, chRed, chBlue},  {255, 255, 16, chGreen, chRed},
    {360000, 360, 24, chSat, chBri}, {256, 100, 11, chHue, chBri},   {255, 100, 11, chHue, chSat},
};

constexpr int kPaletteLevels[5] = {0, 64, 128, 192, 255};
constexpr int kWebLevels[6] = {0, 51, 102, 153, 204, 255};
// Packed with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr TColorRef kBasicColours[16] = {
    0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x0000FF, 0x000080, 0x00FFFF, 0x008080,
    0x00FF00, 0x008000, 0xFFFF00, 0x808000, 0xFF0000, 0x800000, 0xFF00FF, 0x800080,
};

constexpr TGridSize kGridSizes[8] = {{16, 16}, {16, 16}, {16, 16}, {11, 11}, {18, 22}, {18, 22}, {15, 10}, {18, 13}};

// Components must lie in 0 to 255; a larger one would spill into its neighbour's byte.
TColorRef MakeColour(int r, int g, int b) { return TColorRef(r) | TColorRef(g) << 8 | TColorRef(b) << 16; }
TColorRef MakeColour(const TRgb& c) { return MakeColour(c.R, c.G, c.B); }

bool IsRgb(int channel) { return channel <= chBlue; }

std::string HsvLines(int hue, int sat, int bri) {
  return "色相 = " + std::to_string(hue) + "\n彩度 = " + std::to_string(sat) + "\n明度 = " + std::to_string(bri);
}

int SatPercent(int s) { return RoundEven(int64_t(s) * 100, 256); }
int BriPercent(int v) { return RoundEven(int64_t(v) * 100, 255); }
int HueDegrees(int h) { return RoundEven(h, 1000); }

// The H, S, V values of block (j, i) of the hue, saturation and brightness grids.
THsv HsvGridValues(const TColourPicker& picker, int channel, int j, int i) {
  if (channel == chHue) return {picker.Value(chHue), j * 2560 / 100, i * 2550 / 100};
  // Two bands of 11 rows share the hue circle, 0 to 170 degrees above and 180 to 350 below. Column
  // 4 of row 13 gives hue 220000 and level 2.
  const int hue = (i / 11) * 180000 + j * 10000, level = i % 11;
  if (channel == chSat) return {hue, picker.Value(chSat), level * 2550 / 100};
  return {hue, level * 2560 / 100, picker.Value(chBri)};
}

}  // namespace

const TChannelInfo& ChannelInfo(int channel) { return kChannels[std::clamp(channel, 0, 5)]; }

// Rounds to the nearest integer with ties to even, for a positive den: 5 / 2 gives 2 and 7 / 2
// gives 4.
int RoundEven(int64_t num, int64_t den) {
  int64_t q = num / den, r = num % den;
  // Turns truncation into floor division so that r is never negative: −5 / 2 becomes q −3, r 1,
  // and the tie then rounds to −2.
  if (r < 0) r += den, --q;
  if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  return int(q);
}

// Ties go away from zero here, so 5 / 2 gives 3 and −5 / 2 gives −3; den must be positive.
int RoundHalfAwayDiv(int64_t num, int64_t den) {
  return int(num >= 0 ? (2 * num + den) / (2 * den) : -((-2 * num + den) / (2 * den)));
}

void TColourPicker::Start(TColorRef colour) {
  // Only Start sets old_ here, so the start colour stays available while later edits change
  // colour_.
  old_ = colour & 0xFFFFFF;
  SetColour(colour, false);
}

void TColourPicker::SetColour(TColorRef colour, bool keepHsv) {
  colour_ = colour & 0xFFFFFF;
  values_[chRed] = colour_ & 0xFF;
  values_[chGreen] = (colour_ >> 8) & 0xFF;
  values_[chBlue] = (colour_ >> 16) & 0xFF;
  // Recomputing HSV after an HSV edit would lose information: at brightness 0 the colour is black,
  // whose hue and saturation come back as 0.
  if (!keepHsv) HsvFromChannels();
}

void TColourPicker::HsvFromChannels() {
  const THsv hsv = HsvFromRgb(values_[chRed], values_[chGreen], values_[chBlue]);
  values_[chHue] = hsv.H, values_[chSat] = hsv.S, values_[chBri] = hsv.V;
}

void TColourPicker::SetChannel(int channel, int value) { SetChannels(channel, value, channel, value); }

// Both channels must belong to the same group, RGB or HSV, because only channelA decides which
// side is recomputed.
void TColourPicker::SetChannels(int channelA, int valueA, int channelB, int valueB) {
  values_[channelA] = valueA;
  values_[channelB] = valueB;
  if (IsRgb(channelA)) {
    SetColour(MakeColour(values_[chRed], values_[chGreen], values_[chBlue]), false);
  } else {
    SetColour(MakeColour(RgbFromHsv(values_[chHue], values_[chSat], values_[chBri])), true);
  }
}

int TColourPicker::Shown(int channel) const {
  switch (channel) {
    case chHue: return HueDegrees(values_[chHue]);
    case chSat: return SatPercent(values_[chSat]);
    case chBri: return BriPercent(values_[chBri]);
    default: return values_[channel];
  }
}

bool TColourPicker::Typed(int channel, int shownValue) {
  // The input is in shown units, so it is clamped to the shown maximum before being scaled:
  // saturation 50 becomes 128 of 256.
  const int v = std::clamp(shownValue, 0, ChannelInfo(channel).shownMax);
  int internal = v;
  if (channel == chHue) internal = v * 1000;
  if (channel == chSat) internal = RoundHalfAwayDiv(int64_t(v) * 256, 100);
  if (channel == chBri) internal = RoundHalfAwayDiv(int64_t(v) * 255, 100);
  // The comparison uses internal units, so typing the number already shown can still change the
  // value: hue 30118 shows as 30, and typing 30 sets 30000.
  if (internal == values_[channel]) return false;
  SetChannel(channel, internal);
  return true;
}

// Works on a copy of the channel values, so the picker stays unchanged; a negative channelB means
// that only one channel is replaced.
TColorRef TColourPicker::ColourWith(int channelA, int valueA, int channelB, int valueB) const {
  int v[6];
  std::copy(values_, values_ + 6, v);
  v[channelA] = valueA;
  if (channelB >= 0) v[channelB] = valueB;
  if (IsRgb(channelA)) return MakeColour(v[chRed], v[chGreen], v[chBlue]);
  return MakeColour(RgbFromHsv(v[chHue], v[chSat], v[chBri]));
}

TGridSize BlockGridSize(int displayKind) { return kGridSizes[std::clamp(displayKind, 0, 7)]; }

std::optional<TBlock> GridBlock(const TColourPicker& picker, int kind, int j, int i) {
  const TGridSize size = BlockGridSize(kind);
  if (j < 0 || i < 0 || j >= size.columns || i >= size.rows) return std::nullopt;
  const int r = picker.Value(chRed), g = picker.Value(chGreen), b = picker.Value(chBlue);
  switch (kind) {
    // Sixteen steps of 17 cover a channel exactly, as 15 · 17 = 255.
    case chRed: return TBlock{MakeColour(r, 17 * i, 17 * j), {}};
    case chGreen: return TBlock{MakeColour(17 * j, g, 17 * i), {}};
    case chBlue: return TBlock{MakeColour(17 * i, 17 * j, b), {}};
    case chHue:
    case chSat:
    case chBri: {
      const THsv hsv = HsvGridValues(picker, kind, j, i);
      return TBlock{MakeColour(RgbFromHsv(hsv.H, hsv.S, hsv.V)), hsv};
    }
    case kDisplayPalette: {
      // Tiles of 5 by 5 blocks lie three to a row, one per green level; red runs across a tile and
      // blue down. Block (7, 6) is in tile 4 and gives red 128, green 255, blue 64. The sixth tile
      // has no level and stays empty.
      const int k = (i / 5) * 3 + j / 5;
      if (k > 4) return std::nullopt;
      return TBlock{MakeColour(kPaletteLevels[j % 5], kPaletteLevels[k], kPaletteLevels[i % 5]), {}};
    }
    default: {
      // The row below the web tiles holds the 16 basic colours, leaving its last two columns
      // empty.
      if (i == 12) {
        if (j >= 16) return std::nullopt;
        return TBlock{kBasicColours[j], {}};
      }
      // Six tiles of 6 by 6 blocks, one per green level, make up the 216 web colours.
      const int k = (i / 6) * 3 + j / 6;
      return TBlock{MakeColour(kWebLevels[j % 6], kWebLevels[k], kWebLevels[i % 6]), {}};
    }
  }
}

TBlock BarBlock(const TColourPicker& picker, int k) {
  const int channel = picker.Selected();
  const TChannelInfo& info = ChannelInfo(channel);
  // This default serves saturation and brightness, where block 10 reaches the maximum; block 5
  // gives 128 and 127. RGB channels use 15 steps, and hue uses 24 steps of 15 degrees.
  int value = k * info.internalMax / 10;
  if (IsRgb(channel)) value = k * 255 / 15;
  if (channel == chHue) value = k * 360000 / 24;
  TBlock block{picker.ColourWith(channel, value), {}};
  if (!IsRgb(channel)) {
    THsv hsv{picker.Value(chHue), picker.Value(chSat), picker.Value(chBri)};
    (channel == chHue ? hsv.H : channel == chSat ? hsv.S : hsv.V) = value;
    block.hsv = hsv;
  }
  return block;
}

std::string RgbHex(TColorRef colour) {
  char text[8];
  // Written red first, the reverse of the packed order: 0x0080FF gives "FF8000". Six digits and
  // the terminator fit the buffer.
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

std::string GridHint(const TColourPicker& picker, int kind, int j, int i) {
  const std::optional<TBlock> block = GridBlock(picker, kind, j, i);
  // Positions without a block give an empty hint.
  if (!block) return {};
  if (kind == chHue) return HsvLines(HueDegrees(picker.Value(chHue)), 10 * j, 10 * i);
  // The varying values come from the block's position in round steps of 10, while the fixed
  // channel is converted from the picker's value.
  if (kind == chSat) return HsvLines((i / 11) * 180 + 10 * j, SatPercent(picker.Value(chSat)), (i % 11) * 10);
  if (kind == chBri) return HsvLines((i / 11) * 180 + 10 * j, (i % 11) * 10, BriPercent(picker.Value(chBri)));
  return "RGB = $" + RgbHex(block->colour);
}

std::string BarHint(const TColourPicker& picker, int k) {
  const int channel = picker.Selected();
  const int hue = HueDegrees(picker.Value(chHue)), sat = SatPercent(picker.Value(chSat)),
            bri = BriPercent(picker.Value(chBri));
  if (channel == chHue) return HsvLines(k * 360 / 24, sat, bri);
  if (channel == chSat) return HsvLines(hue, 10 * k, bri);
  if (channel == chBri) return HsvLines(hue, sat, 10 * k);
  return "RGB = $" + RgbHex(BarBlock(picker, k).colour);
}

TColorRef HintTextColour(TColorRef background) {
  const int red = background & 0xFF, green = (background >> 8) & 0xFF;
  // Black text goes on backgrounds strong in red or green, white on the rest. Blue is not
  // considered, so pure blue gets white text.
  return red > 203 || green >= 192 ? 0x000000 : 0xFFFFFF;
}
