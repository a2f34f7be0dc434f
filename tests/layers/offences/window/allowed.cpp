// Fixture of the layer check: what a window may include.
#include <QWidget>
#include <QtCore/QString>
#include "engine/variant_engine.h"
#include "picture/rec_picture_draw.h"
#include "range/range_editor.h"
