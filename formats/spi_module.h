// One loaded plug-in: a shared object opened with dlopen for the length of a scope, with its
// exports looked up. A file that is not a loadable shared object gives a module that is not
// loaded; a missing export is null. The module is unloaded when the object goes.
#pragma once
#include <string>

#include "formats/spi_plugin.h"

class TSpiModule {
 public:
  explicit TSpiModule(const std::string& path);
  ~TSpiModule();
  TSpiModule(const TSpiModule&) = delete;
  TSpiModule& operator=(const TSpiModule&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  // Loaded and exporting the four functions needed to load a picture.
  bool CanLoadPictures() const;

  SpiGetPluginInfo GetPluginInfo = nullptr;
  SpiGetPictureInfo GetPictureInfo = nullptr;
  SpiGetPicture GetPicture = nullptr;
  SpiGetPreview GetPreview = nullptr;
  SpiGetPreviewVex GetPreviewVex = nullptr;

 private:
  void* handle_ = nullptr;
};
