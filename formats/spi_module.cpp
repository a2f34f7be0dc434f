/*
 * Opens a shared object, looks up its exports by name and closes it on destruction, so the
 * function pointers may be called only while the object lives.
 */
#include "formats/spi_module.h"

#include <dlfcn.h>

namespace {

template <class F>
F Export(void* handle, const char* name) {
  // On Linux a null handle is RTLD_DEFAULT, with which dlsym would search the program's own
  // symbols.
  return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

}  // namespace

TSpiModule::TSpiModule(const std::string& path)
    : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  GetPluginInfo = Export<SpiGetPluginInfo>(handle_, "GetPluginInfo");
  GetPictureInfo = Export<SpiGetPictureInfo>(handle_, "GetPictureInfo");
  GetPicture = Export<SpiGetPicture>(handle_, "GetPicture");
  GetPreview = Export<SpiGetPreview>(handle_, "GetPreview");
  GetPreviewVex = Export<SpiGetPreviewVex>(handle_, "GetPreviewVex");
}

TSpiModule::~TSpiModule() {
  if (handle_) dlclose(handle_);
}

bool TSpiModule::CanLoadPictures() const {
  return GetPluginInfo && GetPictureInfo && GetPicture && GetPreview;
}
