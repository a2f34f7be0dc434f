// Fixture of the layer check: the engine including a window.
#include "window/frm_pikra.h"
