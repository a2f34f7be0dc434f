/*
 * Combines the stored choices with the document to settle how one variant is made and how its file
 * is described. The description starts from ChosenSettings, so a choice that changes the picture's
 * settings reaches its file too.
 */
#include "engine/variant_choices.h"

#include "engine/variant_save.h"
#include "engine/variant_settings.h"

TVariantSettings ChosenSettings(int tag, const TVariantChoices& choices, const TPictureDocument& document) {
  const TVariantOptions options{choices.selection.dither, choices.selection.progressive, choices.reductionQuality,
                                choices.patternBits,      true,                          choices.optimize};
  return VariantSettingsOf(tag, options, document);
}

TVariantSettings ChosenPaletteSettings(int colours, const TVariantChoices& choices, const TPictureDocument& document) {
  TVariantSettings settings = document.PaletteSettings(colours, choices.selection.dither, choices.reductionQuality);
  // PaletteSettings is not given the optimisation choice, so it is set on the result.
  settings.optimize = choices.optimize;
  return settings;
}

TVariantFile ChosenVariantFile(int tag, const TVariantChoices& choices, const TPictureDocument& document,
                               const TrecPicture* made) {
  return DescribeVariantFile(ChosenSettings(tag, choices, document), document.Trimmed(), made, choices.interlace);
}
