/* The SPI plug-in interface: what a picture-reading plug-in exports and what the host relies on.
 *
 * A plug-in is a shared object whose file name ends in ".spi". Pikra looks for plug-ins in its
 * program folder, in the folder named by the settings, and in the installed plug-in folders; it
 * loads a plug-in only for one scan step or one load attempt and unloads it afterwards, so a
 * plug-in keeps no state between calls.
 *
 * Exports (C linkage, default visibility, names case-sensitive):
 *   GetPluginInfo, GetPictureInfo, GetPicture, GetPreview  required for loading pictures
 *   GetPreviewVex                                          optional
 * A plug-in without GetPluginInfo is never registered; one lacking any of the other three
 * required exports is registered but skipped when a picture is loaded.
 *
 * Texts and file names are UTF-8. Every block a plug-in hands to the host is allocated with
 * malloc (or calloc/realloc); the host becomes its owner and releases it with free. On a non-zero
 * result the host ignores the block arguments: a failing call must release what it allocated and
 * hand nothing over. No C++ exception may leave an export. A plug-in may be called with any file,
 * including files it does not understand, and must refuse those with a non-zero result.
 *
 * This header is plain C so that plug-ins can be written in C or C++.
 */
#ifndef PIKRA_FORMATS_SPI_PLUGIN_H
#define PIKRA_FORMATS_SPI_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Results of GetPictureInfo, GetPicture and GetPreview. The host tests only for SPI_OK; the
 * others tell people why a plug-in refused. */
enum {
  SPI_OK = 0,
  SPI_ABORTED = 1,         /* the progress callback asked to stop */
  SPI_UNKNOWN_FORMAT = 2,  /* not a picture this plug-in reads */
  SPI_BROKEN_DATA = 3,     /* the plug-in's format, but damaged or beyond its limits */
  SPI_NO_MEMORY = 4,
  SPI_FILE_READ_ERROR = 6,
  SPI_INTERNAL_ERROR = 8
};

/* Info numbers of GetPluginInfo. */
enum {
  SPI_INFO_API_VERSION = 0,  /* "00IN": a picture reader */
  SPI_INFO_ABOUT = 1,        /* name and version of the plug-in, for people */
  SPI_INFO_PATTERNS = 2,     /* file-name patterns of its first picture type, ";"-separated: "*.gif" */
  SPI_INFO_TYPE_NAME = 3     /* display name of its first picture type: "GIF" */
};

/* Size of the text buffer the host passes to GetPluginInfo. */
enum { SPI_INFO_BUFFER_SIZE = 260 };

/* The flag argument: 0 says that name is a file and offset the byte position in it where the
 * picture data starts (0 on the host's first attempt, 128 on its second, for files that carry a
 * 128-byte prefix). */
enum { SPI_INPUT_FILE = 0 };

/* Information about a picture, filled by GetPictureInfo. Packed: the text-information handle
 * lies at byte 22 and the record is 22 + sizeof(void*) bytes long (30 on a 64-bit system). The
 * host zero-fills the record before the call. */
#pragma pack(push, 1)
typedef struct PictureInfo {
  int32_t left, top;     /* position of the picture on its canvas, usually 0 */
  int32_t width, height; /* size in pixels */
  uint16_t x_density;    /* horizontal pixels per inch, 0 when unknown */
  uint16_t y_density;    /* vertical pixels per inch, 0 when unknown */
  int16_t colorDepth;    /* bits per pixel of the picture GetPicture will deliver */
  void *hInfo;           /* NULL, or a malloc'ed zero-terminated UTF-8 text about the picture;
                            the host releases it with free */
} PictureInfo;
#pragma pack(pop)

/* Progress callback handed to GetPicture and GetPreview, or NULL. The plug-in calls it with the
 * work done so far out of total (any unit, done from 0 to total) and the data argument unchanged;
 * a non-zero result asks it to stop, release what it allocated and return a non-zero result. */
typedef int (*SpiProgress)(int done, int total, intptr_t data);

/* Writes text number infono (see SPI_INFO_*) zero-terminated into buf of buflen bytes and
 * returns the number of bytes written without the terminator; 0 when there is no such text.
 * Numbers 2n + 2 and 2n + 3 describe the plug-in's picture type n; the host reads 2 and 3. */
typedef int (*SpiGetPluginInfo)(int infono, char *buf, int buflen);

/* 0 when the plug-in can read the picture in file name at offset; then info is filled. */
typedef int (*SpiGetPictureInfo)(const char *name, intptr_t offset, unsigned int flag,
                                 PictureInfo *info);

/* Reads the picture. On result 0 *header_block holds a malloc'ed BITMAPINFOHEADER (biSize 40)
 * followed by its colour table (biClrUsed entries, or 2^depth when biClrUsed is 0, for depths
 * 1, 4 and 8) or its three colour masks (BI_BITFIELDS, depths 16 and 32), and *pixel_block a
 * malloc'ed block of the pixel rows: bottom-up (biHeight > 0), each row padded to a multiple of
 * 4 bytes, uncompressed. The host refuses an answer whose header implies more bytes than the
 * blocks hold, or whose size or depth it does not support. */
typedef int (*SpiGetPicture)(const char *name, intptr_t offset, unsigned int flag,
                             void **header_block, void **pixel_block, SpiProgress progress,
                             intptr_t data);

/* The same as GetPicture for a quick, possibly reduced, preview. */
typedef SpiGetPicture SpiGetPreview;

/* GetPreview with the size the caller wants to show; the plug-in may deliver a picture of about
 * that size. */
typedef int (*SpiGetPreviewVex)(const char *name, intptr_t offset, unsigned int flag,
                                void **header_block, void **pixel_block, SpiProgress progress,
                                intptr_t data, int wanted_width, int wanted_height);

/* Declarations for plug-in sources: include this header and define the functions with
 * SPI_EXPORT so that they are exported even when the rest of the plug-in is hidden. */
#define SPI_EXPORT __attribute__((visibility("default")))

SPI_EXPORT int GetPluginInfo(int infono, char *buf, int buflen);
SPI_EXPORT int GetPictureInfo(const char *name, intptr_t offset, unsigned int flag,
                              PictureInfo *info);
SPI_EXPORT int GetPicture(const char *name, intptr_t offset, unsigned int flag,
                          void **header_block, void **pixel_block, SpiProgress progress,
                          intptr_t data);
SPI_EXPORT int GetPreview(const char *name, intptr_t offset, unsigned int flag,
                          void **header_block, void **pixel_block, SpiProgress progress,
                          intptr_t data);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(offsetof(PictureInfo, hInfo) == 22, "PictureInfo is packed");
static_assert(sizeof(PictureInfo) == 22 + sizeof(void *), "PictureInfo is packed");
#else
_Static_assert(offsetof(PictureInfo, hInfo) == 22, "PictureInfo is packed");
_Static_assert(sizeof(PictureInfo) == 22 + sizeof(void *), "PictureInfo is packed");
#endif

#endif
