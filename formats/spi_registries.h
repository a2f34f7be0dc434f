// The two plug-in registries of the program, built the same way from different folders and kept
// apart. The main registry (opening files, batch conversion) is built once, at the first call of
// MainSpiRegistry, which is made only when a plug-in is needed (a file that no built-in reader
// takes, the batch search's file masks, the list of formats): the program folder, the folder of "SpiDir" in
// "SOFTWARE\QUILLO\LIB", the installed plug-in folder and /usr/lib/pikra/spi. The preview registry
// (the open dialog) is built at its first use: the program folder, the folder of "CommSet.ini"
// ("SPI" / "Folder", taken over once from "SpiDir" when the file does not exist yet), and the same
// two fixed folders. Neither is rebuilt while the program runs.
#pragma once
#include <string>
#include <vector>

#include "formats/spi_registry.h"

// Where the registries look for plug-ins.
struct TSpiSources {
  std::string ProgramFolder;
  std::string SpiDir;                     // "SpiDir" of "SOFTWARE\QUILLO\LIB", may be empty
  std::string SettingsFile;               // path of "CommSet.ini"
  std::vector<std::string> FixedFolders;  // the installed and the distribution plug-in folder
};

// The program's own sources, read from the platform and the settings store.
TSpiSources ProgramSpiSources();

TSpiRegistry BuildMainSpiRegistry(const TSpiSources& sources);

struct TPreviewSpiRegistry {
  TSpiRegistry Registry;
  std::string PluginFolder;  // the folder of the settings file, without a trailing "/"
};
// Also writes "SpiDir" into the settings file when that does not exist (a failed write is ignored).
TPreviewSpiRegistry BuildPreviewSpiRegistry(const TSpiSources& sources);

const TSpiRegistry& MainSpiRegistry();
const TPreviewSpiRegistry& PreviewSpiRegistry();
