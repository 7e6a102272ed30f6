#include "platform/files/profile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/files/atomic_write.h"
#include "platform/files/paths.h"

namespace platform::files {

namespace {

using Index = std::string::size_type;
constexpr Index kNone = std::string::npos;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

Index SkipBlanks(std::string_view s, Index from = 0) {
  while (from < s.size() && IsBlank(s[from])) ++from;
  return from;
}

bool IsBlankLine(std::string_view line) { return SkipBlanks(line) == line.size(); }

bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

// The name of the section that line starts, if it starts one.
std::optional<std::string_view> SectionOf(std::string_view line) {
  Index open = SkipBlanks(line);
  if (open == line.size() || line[open] != '[') return std::nullopt;
  Index begin = SkipBlanks(line, open + 1);
  Index end = line.find(']', begin);
  if (end == line.npos) end = line.size();
  while (end > begin && IsBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// The key that line holds, if it holds one; the '=' follows it directly.
std::optional<std::string_view> KeyOf(std::string_view line) {
  Index begin = SkipBlanks(line);
  if (begin == line.size() || line[begin] == '[' || line[begin] == ';') return std::nullopt;
  Index equals = line.find('=', begin);
  if (equals == line.npos || equals == begin) return std::nullopt;
  return line.substr(begin, equals - begin);
}

std::string_view ValueOf(std::string_view line) { return line.substr(line.find('=') + 1); }

bool ValidSection(std::string_view s) {
  return !s.empty() && !IsBlank(s.front()) && !IsBlank(s.back()) && s.find(']') == s.npos &&
         !HasLineBreakOrNul(s);
}

bool ValidKey(std::string_view k) {
  return !k.empty() && !IsBlank(k.front()) && k.front() != ';' && k.front() != '[' && k.find('=') == k.npos &&
         !HasLineBreakOrNul(k);
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Length of the UTF-8 sequence that lead starts; 0 when it starts none.
Index SequenceLength(char lead) {
  unsigned char b = static_cast<unsigned char>(lead);
  if (b >= 0xF0 && b < 0xF8) return 4;
  if (b >= 0xE0 && b < 0xF0) return 3;
  if (b >= 0xC0 && b < 0xE0) return 2;
  return 0;
}

std::string CutToCapacity(std::string_view s, std::size_t capacity) {
  s = s.substr(0, s.find('\0'));
  if (capacity == 0) return {};
  Index cut = capacity - 1;
  if (s.size() <= cut) return std::string(s);
  if (cut > 0 && IsContinuation(s[cut])) {
    // Find the lead byte of the sequence that s[cut] continues and drop the
    // whole sequence if it does not fit.
    Index lead = cut - 1;
    while (lead > 0 && cut - lead < 3 && IsContinuation(s[lead])) --lead;
    if (lead + SequenceLength(s[lead]) > cut) cut = lead;
  }
  return std::string(s.substr(0, cut));
}

std::optional<std::string> ReadWholeFile(const std::string& path, bool& missing) {
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    missing = errno == ENOENT || errno == ENOTDIR;
    return std::nullopt;
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

}  // namespace

bool ProfileFile::Load(const std::string& path) {
  filePath = path;
  lines.clear();
  crlf = false;
  bom = false;
  readable = false;

  bool missing = false;
  std::optional<std::string> content = ReadWholeFile(path, missing);
  if (!content) {
    readable = missing && !path.empty();
    return readable;
  }
  readable = true;

  std::string_view text = *content;
  if (text.starts_with(kBom)) {
    bom = true;
    text.remove_prefix(kBom.size());
  }
  bool firstEnd = true;
  while (!text.empty()) {
    Index end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == text.npos ? std::string_view() : text.substr(end + 1);
    bool cr = line.ends_with('\r');
    if (cr) line.remove_suffix(1);
    if (firstEnd && end != std::string_view::npos) {
      crlf = cr;
      firstEnd = false;
    }
    lines.emplace_back(line);
  }
  return true;
}

bool ProfileFile::Save() const {
  if (!readable || filePath.empty()) return false;
  std::string_view eol = crlf ? "\r\n" : "\n";
  std::string content;
  if (bom) content += kBom;
  for (const std::string& line : lines) {
    content += line;
    content += eol;
  }
  return WriteFileAtomic(filePath, content);
}

Index ProfileFile::FindKey(std::string_view section, std::string_view key) const {
  if (!ValidSection(section) || !ValidKey(key)) return kNone;
  bool inSection = false;
  for (Index i = 0; i < lines.size(); ++i) {
    if (std::optional<std::string_view> name = SectionOf(lines[i])) {
      inSection = EqualNoCase(*name, section);
    } else if (inSection) {
      std::optional<std::string_view> k = KeyOf(lines[i]);
      if (k && EqualNoCase(*k, key)) return i;
    }
  }
  return kNone;
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  Index i = FindKey(section, key);
  if (i == kNone) return defaultValue;
  std::string_view value = ValueOf(lines[i]);
  Index p = SkipBlanks(value);
  bool negative = false;
  if (p < value.size() && (value[p] == '-' || value[p] == '+')) negative = value[p++] == '-';
  std::uint32_t number = 0;
  for (; p < value.size() && value[p] >= '0' && value[p] <= '9'; ++p) {
    number = number * 10u + static_cast<std::uint32_t>(value[p] - '0');
  }
  if (negative) number = 0u - number;
  return static_cast<int>(static_cast<std::int32_t>(number));
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                   std::size_t capacity) const {
  Index i = FindKey(section, key);
  return CutToCapacity(i == kNone ? defaultValue : ValueOf(lines[i]), capacity);
}

bool ProfileFile::SetInt(std::string_view section, std::string_view key, int value) {
  return SetString(section, key, std::to_string(value));
}

bool ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  if (!ValidSection(section) || !ValidKey(key) || HasLineBreakOrNul(value)) return false;

  // An existing key keeps its line, spelling and indentation; only what
  // follows its '=' changes.
  Index i = FindKey(section, key);
  if (i != kNone) {
    std::string& line = lines[i];
    line.replace(line.find('=') + 1, line.npos, value);
    return true;
  }

  std::string entry = std::string(key) + "=" + std::string(value);
  for (Index s = 0; s < lines.size(); ++s) {
    std::optional<std::string_view> name = SectionOf(lines[s]);
    if (!name || !EqualNoCase(*name, section)) continue;
    // A new key goes after the section's last line that is not blank, so
    // that the blank lines separating it from the next section stay there.
    Index last = s;
    for (Index j = s + 1; j < lines.size() && !SectionOf(lines[j]); ++j) {
      if (!IsBlankLine(lines[j])) last = j;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(entry));
    return true;
  }

  if (!lines.empty() && !IsBlankLine(lines.back())) lines.emplace_back();
  lines.push_back("[" + std::string(section) + "]");
  lines.push_back(std::move(entry));
  return true;
}

}  // namespace platform::files
