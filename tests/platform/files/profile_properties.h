// Properties every profile file must keep through a load and a save,
// whatever bytes it holds. The property test runs them over a small corpus
// and its mutations; a fuzzer can run the same checks over any input.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/paths.h"
#include "platform/files/profile.h"

namespace platform::files::test {

// The lines of bytes, each with the bytes that end it.
inline std::vector<std::string_view> RawLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::size_t size = end == bytes.npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(0, size));
    bytes.remove_prefix(size);
  }
  return lines;
}

// Keys a test reads and writes; they hit keys of the corpus as well as
// missing ones and missing sections.
struct ProbeKey {
  std::string_view section, key;
};
inline constexpr std::array<ProbeKey, 8> kProbeKeys = {{{"Orvantix", "k"},
                                                        {"orvantix", "K"},
                                                        {"Orvantix", "Location"},
                                                        {"Orvantix", "Trigger [151]"},
                                                        {"Orvantix", "Fresh"},
                                                        {"Other", "k"},
                                                        {"other", "x"},
                                                        {"New", "k"}}};

// What a probe key reads, or nothing when it is missing.
inline std::optional<std::string> Probe(const ProfileFile& profile, const ProbeKey& p) {
  const std::string missing("\x01missing", 8);
  std::string value = profile.GetString(p.section, p.key, missing, 1 << 20);
  if (value == missing) return std::nullopt;
  return value;
}

// Checks the properties for one file's bytes, using the file at path. The
// first failed property is described in failure; true when all hold.
//  1. Saved unchanged, the file comes out byte for byte as it went in.
//  2. Every probe key changed, the file reads back the new values, and
//     every line of the old file is still there in order, except the lines
//     of the keys that changed and a last line that gains a line end.
template <typename ReadFile, typename WriteFile>
bool CheckProfileProperties(const std::string& path, std::string_view bytes, ReadFile read, WriteFile write,
                            std::string& failure) {
  if (!write(path, std::string(bytes))) return failure = "cannot write the input", false;
  ProfileFile profile;
  if (!profile.Load(path)) return failure = "cannot load the input", false;
  std::vector<std::optional<std::string>> before;
  for (const ProbeKey& p : kProbeKeys) before.push_back(Probe(profile, p));
  if (!profile.Save()) return failure = "cannot save", false;
  if (read(path) != bytes) return failure = "an unchanged save changed the file", false;

  int changedLines = 0;
  for (std::size_t i = 0; i < kProbeKeys.size(); ++i) {
    if (!profile.SetString(kProbeKeys[i].section, kProbeKeys[i].key, "v" + std::to_string(i)))
      return failure = "a probe key was refused", false;
    // A key the profile had changes its line (a key probed twice counts
    // twice, which only loosens the bound below).
    if (before[i]) ++changedLines;
  }
  if (!profile.Save()) return failure = "cannot save the changes", false;
  const std::optional<std::string> after = read(path);
  if (!after) return failure = "the saved file is gone", false;
  ProfileFile again;
  if (!again.Load(path)) return failure = "cannot load the saved file", false;
  for (std::size_t i = 0; i < kProbeKeys.size(); ++i) {
    // Two probes that name the same key read the later value.
    std::size_t last = i;
    for (std::size_t j = i + 1; j < kProbeKeys.size(); ++j) {
      if (EqualNoCase(kProbeKeys[i].section, kProbeKeys[j].section) && EqualNoCase(kProbeKeys[i].key, kProbeKeys[j].key))
        last = j;
    }
    if (Probe(again, kProbeKeys[i]) != "v" + std::to_string(last))
      return failure = "key " + std::string(kProbeKeys[i].key) + " did not read back", false;
  }

  const auto withoutBom = [](std::string_view b) { return b.substr(b.starts_with("\xEF\xBB\xBF") ? 3 : 0); };
  const std::vector<std::string_view> old = RawLines(withoutBom(bytes));
  const std::vector<std::string_view> now = RawLines(withoutBom(*after));
  // The old lines found in order in the new file, as many as can be, where
  // a line without '=' (one no key change may touch) weighs far more than a
  // key line: a key line equal to a changed line elsewhere must not pull
  // the match past an untouched line. The old lines outside it changed.
  const auto weight = [&](std::size_t o) -> std::uint64_t {
    return old[o].find('=') == std::string_view::npos ? 1000 : 1;
  };
  const std::size_t rows = old.size() + 1, cols = now.size() + 1;
  std::vector<std::uint64_t> common(rows * cols, 0);
  for (std::size_t o = old.size(); o-- > 0;)
    for (std::size_t m = now.size(); m-- > 0;)
      common[o * cols + m] = std::max({common[(o + 1) * cols + m], common[o * cols + m + 1],
                                       old[o] == now[m] ? common[(o + 1) * cols + m + 1] + weight(o) : 0});
  int missed = 0;
  for (std::size_t o = 0, m = 0; o < old.size();) {
    if (m < now.size() && old[o] == now[m] && common[o * cols + m] == common[(o + 1) * cols + m + 1] + weight(o)) {
      ++o, ++m;
    } else if (m < now.size() && common[o * cols + m] == common[o * cols + m + 1]) {
      ++m;
    } else {
      const bool last = o + 1 == old.size() && !old[o].ends_with('\n');
      if (!last && old[o].find('=') == std::string_view::npos)
        return failure = "an untouched line was lost or changed: " + std::string(old[o]), false;
      if (!last) ++missed;
      ++o;
    }
  }
  if (missed > changedLines) return failure = "more lines changed than keys", false;
  return true;
}

}  // namespace platform::files::test
