// The open-hand cursor of the picture areas ("CUROPEN") and the closed hand shown while a picture
// is dragged ("CURCLOSE"), drawn by the program itself.
#pragma once
#include <QCursor>

QCursor OpenHandCursor();
QCursor ClosedHandCursor();
