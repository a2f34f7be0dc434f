// A registry of plug-ins: one entry per file-name pattern a plug-in announced, in discovery order,
// with the plug-in's full path and the display label of the pattern. ScanSpiFolder adds the
// plug-ins of one folder; every fault of a single plug-in is ignored and the scan goes on.
#pragma once
#include <string>
#include <vector>

struct TSpiEntry {
  std::string Pattern;  // "*.gif"
  std::string Label;    // "GIF(*.gif)"; a plug-in's later patterns extend its previous label
  std::string Path;     // full path of the plug-in file
};

using TSpiRegistry = std::vector<TSpiEntry>;

// Adds the plug-ins ("*.spi" files, in name order) of folder; an empty or missing folder adds
// nothing. A plug-in named Foo with the patterns "*.a;*.b" yields the labels "Foo(*.a)" and
// "Foo(*.a)(*.b)". The same plug-in found in two folders is registered twice.
void ScanSpiFolder(TSpiRegistry& registry, const std::string& folder);

// Removes one trailing "/" (but keeps the root "/").
std::string WithoutTrailingSeparator(const std::string& folder);
