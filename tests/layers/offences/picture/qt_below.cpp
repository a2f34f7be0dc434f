// Fixture of the layer check: a picture operation that includes Qt.
#include <QImage>
#include "picture/rec_picture.h"
