/*
 * Tells a picture's kind by comparing its first bytes with a table of signatures, taking the first
 * entry that fits. PictureKindOfFile only reads the head and leaves the decision to PictureKindOf.
 */
#include "formats/picture_signature.h"

#include <cstring>
#include <fstream>

namespace {

struct TSignature {
  TPictureKind Kind;
  size_t Offset;
  const char* Bytes;
  // Stored because the TIFF signatures contain a zero byte, which would end a string scan early.
  size_t Length;
};

constexpr TSignature kSignatures[] = {
    {TPictureKind::Png, 0, "\x89PNG\r\n\x1a\n", 8}, {TPictureKind::Jpeg, 0, "\xFF\xD8\xFF", 3},
    {TPictureKind::Gif, 0, "GIF87a", 6},            {TPictureKind::Gif, 0, "GIF89a", 6},
    {TPictureKind::Tiff, 0, "II*\0", 4},            {TPictureKind::Tiff, 0, "MM\0*", 4},
    {TPictureKind::WebP, 8, "WEBP", 4},             {TPictureKind::Bmp, 0, "BM", 2},
};

}  // namespace

TPictureKind PictureKindOf(std::span<const uint8_t> head) {
  for (const TSignature& s : kSignatures) {
    if (head.size() < s.Offset + s.Length || std::memcmp(head.data() + s.Offset, s.Bytes, s.Length) != 0) continue;
    // The length test above already proved 12 bytes, so reading the first four is within the head.
    if (s.Kind == TPictureKind::WebP && std::memcmp(head.data(), "RIFF", 4) != 0) continue;
    return s.Kind;
  }
  return TPictureKind::Unknown;
}

TPictureKind PictureKindOfFile(const std::string& fileName) {
  uint8_t head[kSignatureBytes] = {};
  std::ifstream in(fileName, std::ios::binary);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A short or unopened file passes only the bytes really read, not the zero padding.
  return PictureKindOf({head, static_cast<size_t>(in.gcount())});
}
