// The packed-DIB exchange with the clipboard: a block holding an info header, the colour table
// or masks, and the pixels. Loading takes any depth and compression the BMP reader decodes
// (run-length and top-down blocks are converted through it) and refuses a block shorter than its
// header says; saving writes the record's header, its table and its pixels with clean padding.
#pragma once
#include "picture/rec_picture.h"

// wFormat must be CF_DIB or CF_BITMAP (both read as a packed DIB) and hMem a global block. Every
// info-header form the BMP reader knows (40, 108, 124 bytes …) is read into the 40-byte form the
// record holds; a block that cannot be decoded raises
// "RecPictureLoadFromClipboardFormat: " + the reason. rec then holds the picture at origin (0, 0),
// with a DIB section when bSection.
void RecPictureLoadFromClipboardFormat(TrecPicture& rec, unsigned wFormat, const void* hMem, bool bSection);

// A new shareable global block (owned by the caller, then by the clipboard) in CF_DIB form; a
// palette's fourth bytes (its entries' opacity, if any) are 0 in it.
void RecPictureSaveToClipboardFormat(const TrecPicture& rec, unsigned& wFormat, void*& hMem);
