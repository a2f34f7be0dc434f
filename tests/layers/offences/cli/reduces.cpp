// Fixture of the layer check: a front end that reduces colours itself.
#include "engine/variant_engine.h"
#include "picture/progress.h"
#include "picture/colour_reduction.h"
