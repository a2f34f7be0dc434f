// Fixture of the layer check: a widget reaching up into the clipboard layer.
#include "transfer/color_data.h"
