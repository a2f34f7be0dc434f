// Fixture of the layer check: an engine header that passes an algorithm's header on to its users.
#pragma once
#include "picture/colour_reduction.h"
