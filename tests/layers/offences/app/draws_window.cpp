// Fixture of the layer check: the engine including a window.
#include "app/ui/frm_pikra.h"
