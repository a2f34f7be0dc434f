// How picture files are read (turned upright, colour-managed, transparency kept) and what a
// read can warn about: plain choices that every layer up to the front ends passes along.
#pragma once

// How a picture is brought in: turned upright by its EXIF orientation, converted from its
// embedded profile to sRGB, and whether its transparency is kept as a mask.
struct TLoadOptions {
  bool AutoOrient = true;
  bool ColourManagement = true;
  bool KeepAlpha = false;
};

// What the user is told about a load that did not take the file as it is.
enum class TLoadWarning {
  AlphaDropped,    // transparent pixels were read as opaque
  ProfileIgnored,  // the embedded colour profile could not be used
};
