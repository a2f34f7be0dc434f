// The memory budget: how many bytes one operation of the engine, or all files of a batch together,
// may hold. The default is half the physical memory, capped by the control group's memory limit
// when one is set; the setting "MaxMemory" and pikra-cli --max-memory change it. The engine
// estimates what an operation holds per pixel of the picture it reads (the picture, its working
// copies, the variants and their encoders, as measured at the peak of each operation) and admits a
// picture only when that estimate fits (engine/memory_admission.h): the reader refuses it before
// allocating, with the need and the budget in its message. A batch admits a file only when its
// estimate fits what the files in progress leave, whatever the number of jobs; until then its
// reader waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

uint64_t DefaultMemoryBudget();
uint64_t MemoryBudget();
// 0 restores the default.
void SetMemoryBudget(uint64_t bytes);
// "N", "NK", "NM" or "NG" (units of 1024, either case) as bytes, at least 1; false when malformed.
bool ParseMemorySize(const std::string& text, uint64_t& bytes);

// Bytes per pixel of the picture read, at the peak of an operation: reading it (its stored form and
// the 24-bit copy); making and writing one variant (convert, a batch file); the variants of the
// given number of panels, one more byte a panel when their PNG sizes are measured; the search for
// the smallest file at a quality floor (its lines side by side, the AVIF and WebP encoders' own
// buffers among them: about 450 at 0.9 megapixels). An AVIF file being written adds its encoder's
// own buffers (at 12 megapixels about 18 on a photograph, 58 on a picture of large flat blocks),
// for every AVIF panel made side by side.
constexpr uint64_t kReadBytesPerPixel = 4;
constexpr uint64_t kOneVariantBytesPerPixel = 8;
constexpr uint64_t kSmallestSearchBytesPerPixel = 512;
constexpr uint64_t kAvifEncoderBytesPerPixel = 64;
uint64_t PanelsBytesPerPixel(size_t panels, bool pngSizes, size_t avifPanels = 0);
