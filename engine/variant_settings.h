// How the variant of a tag is made from a document's trimmed picture: the one rule that the main
// window's panels, the command line and the batch conversion share.
#pragma once
#include "engine/picture_document.h"
#include "engine/variant_maker.h"

// The choices every variant of a run shares.
struct TVariantOptions {
  bool dither = false;
  bool progressive = false;
  TReductionQuality quality;  // of palette variants; the default is the plain reduction
  int patternBits = 0;        // the colour depth of the four palette patterns (1 … 8)
  bool ownColours = true;     // the source's own colours are used when they fit
  bool optimize = false;      // PNG and JPEG files in their fewest bytes
};

// Palette tags reduce to 2^tag colours (the source's own colours when they fit and ownColours is
// set), pattern tags reduce to 2^patternBits colours by their split and mapping rule, the
// full-colour tag copies, JPEG, WebP and AVIF tags compress at their quality (the lossless WebP
// tag without loss; WebP and AVIF with the mask's pixels transparent). Raises
// "TfrmPikra.MakeFarecPicture: Invalid iIndex" for a tag naming none.
TVariantSettings VariantSettingsOf(int tag, const TVariantOptions& options, const TPictureDocument& document);
