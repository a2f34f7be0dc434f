// The few tags of a TIFF structure's first directory that the loader uses: the orientation
// (tag 274) and the ICC profile (tag 34675). The structure is an EXIF block (with or without its
// "Exif\0\0" prefix, as JPEG APP1, PNG eXIf and WebP EXIF carry it) or a whole TIFF file. The
// parser reads only inside the given bytes, visits one directory of at most 4096 entries and
// allocates nothing, so any input is safe to give it (this function is the fuzzing entry).
#pragma once
#include <cstdint>
#include <span>

struct TTiffTags {
  int Orientation = 0;                 // 1 … 8, or 0 when absent or out of range
  std::span<const uint8_t> IccProfile;  // inside the given bytes; empty when absent
};

TTiffTags ReadTiffTags(std::span<const uint8_t> bytes);
