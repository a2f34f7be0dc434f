#include "engine/variant_settings.h"

#include "engine/variant_catalog.h"
#include "platform/user_error.h"

namespace {

struct TPatternRule {
  uint8_t cpType;
  bool nearest;
};
// Patterns 1..4: range or variance split, through the palette tree or to the nearest colour.
constexpr TPatternRule kPatternRules[4] = {{1, false}, {1, true}, {0, false}, {0, true}};

[[noreturn]] void RaiseInvalidTag() { throw EUserError("TfrmPikra.MakeFarecPicture: Invalid iIndex"); }

// The settings of the tag's kind, before the options every form shares.
TVariantSettings SettingsOfKind(int tag, const TVariantOptions& options, const TPictureDocument& document) {
  TVariantSettings settings;
  switch (VariantKind(tag)) {
    case TVariantKind::Jpeg:
      settings.form = TVariantForm::Jpeg;
      settings.jpegQuality = JpegQuality(tag);
      settings.progressive = options.progressive;
      return settings;
    case TVariantKind::Webp:
    case TVariantKind::WebpLossless:
    case TVariantKind::Avif:
      // The marked pixels and the picture's opacity become the files' alpha. Lossless WebP keeps the
      // default quality 80 as its effort, as convert --lossless does: 100 takes 40 % longer on a
      // photograph for a few hundred bytes less.
      settings.form = VariantFileFormat(tag) == TFileFormat::Webp ? TVariantForm::Webp : TVariantForm::Avif;
      if (const std::optional<int> quality = CodecQuality(tag)) settings.jpegQuality = *quality;
      settings.lossless = VariantKind(tag) == TVariantKind::WebpLossless;
      settings.reduce.transparency = TrimmedTransparency(document.Range());
      return settings;
    case TVariantKind::FullColour:
      // Files that keep alpha write the picture with its opacity.
      settings.reduce.transparency.opacity = TrimmedTransparency(document.Range()).opacity;
      return settings;
    case TVariantKind::Palette:
      return document.PaletteSettings(PaletteColours(tag), options.dither, options.quality, options.ownColours);
    case TVariantKind::Pattern: {
      if (options.patternBits < 1 || options.patternBits > 8) RaiseInvalidTag();
      settings = document.PaletteSettings(PaletteColours(options.patternBits), options.dither, options.quality);
      const TPatternRule& rule = kPatternRules[tag - kFirstPatternTag];
      settings.reduce.cpType = rule.cpType;
      settings.reduce.nearest = rule.nearest;
      settings.reduce.fixedColours = &document.SourceColors();
      return settings;
    }
    case TVariantKind::Unused:
      break;
  }
  RaiseInvalidTag();
}

}  // namespace

TVariantSettings VariantSettingsOf(int tag, const TVariantOptions& options, const TPictureDocument& document) {
  TVariantSettings settings = SettingsOfKind(tag, options, document);
  settings.optimize = options.optimize;
  return settings;
}
