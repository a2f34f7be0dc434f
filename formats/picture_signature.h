// What kind of picture a file holds, by its first bytes: the signatures of BMP ("BM"), PNG,
// JPEG (FF D8 FF), GIF ("GIF87a", "GIF89a"), TIFF ("II*\0", "MM\0*") and WebP ("RIFF" … "WEBP").
#pragma once
#include <cstdint>
#include <span>
#include <string>

enum class TPictureKind { Unknown, Bmp, Png, Jpeg, Gif, Tiff, WebP };

// The bytes needed to tell every kind apart.
constexpr size_t kSignatureBytes = 12;

TPictureKind PictureKindOf(std::span<const uint8_t> head);
// The kind of the file's first bytes; Unknown when it cannot be read.
TPictureKind PictureKindOfFile(const std::string& fileName);
