// Fixture of the layer check: a front end reaching an algorithm through a macro.
#define REDUCTION_HEADER "picture/colour_reduction.h"
#include REDUCTION_HEADER
