// Reading back the settings file a test's program wrote.
#pragma once

#include <fstream>
#include <map>
#include <string>

namespace orvanta::testing {

// The keys of a settings file and their values, as the program wrote them
// (key names with their blanks).
inline std::map<std::string, std::string> SettingsKeys(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, std::string> keys;
  for (std::string line; std::getline(in, line);)
    if (const auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
  return keys;
}

}  // namespace orvanta::testing
