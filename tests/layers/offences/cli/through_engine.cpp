// Fixture of the layer check: a front end that sees an algorithm through an engine header.
#include "engine/leaky.h"
