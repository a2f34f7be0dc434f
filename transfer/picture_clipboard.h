// Pictures on the clipboard as packed DIBs. A copied picture is offered as "image/bmp" (a BMP file
// header followed by the packed DIB) and as an image every Linux program can paste; a paste takes
// "image/bmp" when offered, else any image the clipboard offers, made a 24-bit packed DIB first.
#pragma once
#include <QImage>

class QMimeData;

// True when the clipboard (or the given data) offers a picture.
bool ClipboardHasPicture();
bool MimeDataHasPicture(const QMimeData* data);

// A new global block holding the packed DIB of the clipboard's picture, or null when it has none or
// what it offers is not a readable picture. The caller owns the block.
void* ClipboardPackedDib();
void* PackedDibFromMimeData(const QMimeData* data);

// Offers the packed DIB in the global block (which stays the caller's) on the clipboard.
void PutPackedDibOnClipboard(const void* block);

// A packed 24-bit DIB of the image (bottom-up rows, padded to 4 bytes), as a new global block.
void* PackedDibFromImage(const QImage& image);
// The image a packed DIB shows, or a null image when the block is not a picture Qt can read.
QImage ImageFromPackedDib(const void* block);
