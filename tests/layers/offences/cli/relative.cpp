// Fixture of the layer check: a front end reaching an algorithm by a relative path.
#include "../../../../picture/colour_reduction.h"
