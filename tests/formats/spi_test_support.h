// Helpers of the plug-in host tests: the paths of the test plug-ins and reading a file whole.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "common/temp_folder.h"

inline std::string TestPlugin(const std::string& name) {
  return std::string(PIKRA_TEST_SPI_DIR) + "/" + name + ".spi";
}

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
