// The choices the main window's variants and their files are made with, held once by the engine
// and read by each of its parts: the selection (with the diffusion and progressive options), the PNG
// interlace and file optimisation, the PNG size option, the reduction quality, the patterns' colour
// depth and the worker threads. With the document they fix every variant's settings and file.
#pragma once
#include <cstdint>

#include "engine/picture_document.h"
#include "engine/variant_maker.h"
#include "engine/variant_selection.h"
#include "formats/output_format.h"
#include "picture/reduction_quality.h"
#include "picture/rec_picture.h"

struct TVariantChoices {
  TVariantSelection selection;
  bool interlace = false;
  bool optimize = false;     // PNG and JPEG files in their fewest bytes
  bool calcPngSize = false;  // the PNG sizes measured with a progress run after the variants appear
  TReductionQuality reductionQuality;
  int32_t patternBits = 0;   // the colour depth of the four palette patterns, 0 before the first
  unsigned workerThreads = 0;  // 0 one per core, 1 one task after the other on the calling thread
};

// How the variant of a tag is made from the document's trimmed picture; raises
// "TfrmPikra.MakeFarecPicture: Invalid iIndex" for a tag naming none.
TVariantSettings ChosenSettings(int tag, const TVariantChoices& choices, const TPictureDocument& document);
// A reduction of the trimmed picture to a number of colours (2 … 256) as the palette variants are
// made: the source's own colours when they fit, the mask's transparency, the diffusion option, the
// reduction quality and the optimisation.
TVariantSettings ChosenPaletteSettings(int colours, const TVariantChoices& choices, const TPictureDocument& document);
// The file a made variant's save command writes (its PNG or JPEG form); made is the slot's picture.
TVariantFile ChosenVariantFile(int tag, const TVariantChoices& choices, const TPictureDocument& document,
                               const TrecPicture* made);
