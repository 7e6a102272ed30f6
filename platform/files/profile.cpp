#include "platform/files/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/files/ascii.h"
#include "platform/files/atomic_write.h"
#include "platform/files/paths.h"

namespace platform::files {

namespace {

using Index = std::string::size_type;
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

// The file's bytes; nothing when it cannot be read (missing tells whether
// it does not exist) or holds more than limit bytes (tooLarge). Only a
// regular file is read: a FIFO or device at the path is not waited on.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit, bool& missing, bool& tooLarge) {
  missing = false;
  tooLarge = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    missing = errno == ENOENT || errno == ENOTDIR;
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    ::close(fd);
    tooLarge = true;
    return std::nullopt;
  }
  std::string content;
  content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // The file may grow while it is read: the limit holds for what is read.
    if (content.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      tooLarge = true;
      return std::nullopt;
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

std::string Folded(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = LowerAscii(c);
  return folded;
}

std::string KeyIndex(std::string_view section, std::string_view key) {
  std::string index = Folded(section);
  index += ']';
  index += Folded(key);
  return index;
}

}  // namespace

bool ProfileFile::Load(const std::string& path) {
  filePath = path;
  content.clear();
  keyLines.clear();
  sectionEnds.clear();
  lastLine.reset();
  addedLines.clear();
  insertedAt.clear();
  replaced.clear();
  newLineEnd = "\n";
  bom = false;
  readable = false;

  bool missing = false;
  std::optional<std::string> bytes = ReadWholeFile(path, kMaxFileSize, missing, tooLarge);
  if (!bytes) {
    readable = missing && !path.empty();
    return readable;
  }
  readable = true;
  content = std::move(*bytes);
  if (std::string_view(content).starts_with(kBom)) {
    bom = true;
    content.erase(0, kBom.size());
  }

  const std::string_view text = content;
  bool firstEnd = true;
  std::string section;            // folded name of the section being read
  bool inSection = false;         // a section has started
  LineAt* sectionEnd = nullptr;   // where new keys of this section go, if it is the first of its name
  for (Index begin = 0; begin < text.size();) {
    const Index newline = text.find('\n', begin);
    LineAt line;
    line.begin = static_cast<std::uint32_t>(begin);
    line.end = static_cast<std::uint32_t>(newline == text.npos ? text.size() : newline + 1);
    Index textEnd = newline == text.npos ? text.size() : newline;
    if (textEnd > begin && text[textEnd - 1] == '\r') --textEnd;
    line.textEnd = static_cast<std::uint32_t>(textEnd);
    if (firstEnd && newline != text.npos) {
      newLineEnd = std::string(text.substr(textEnd, line.end - textEnd));
      firstEnd = false;
    }
    begin = line.end;
    lastLine = line;

    const std::string_view lineText = TextOf(line);
    if (std::optional<std::string_view> name = SectionOf(lineText)) {
      section = Folded(*name);
      inSection = true;
      auto [entry, first] = sectionEnds.emplace(section, line);
      sectionEnd = first ? &entry->second : nullptr;
      continue;
    }
    if (!inSection) continue;
    if (sectionEnd && !IsBlankLine(lineText)) *sectionEnd = line;
    if (std::optional<std::string_view> key = KeyOf(lineText)) {
      std::string index = section;
      index += ']';
      index += Folded(*key);
      keyLines.emplace(std::move(index), line);
    }
  }
  return true;
}

bool ProfileFile::Save() const {
  if (!readable || filePath.empty()) return false;
  std::string out;
  out.reserve(content.size() + content.size() / 8 + 64);
  if (bom) out += kBom;
  const std::size_t start = out.size();
  // Every byte of the file as read goes out as it was, except the values
  // (and line ends) of changed lines; added lines go in where they follow.
  auto insertions = insertedAt.begin();
  auto replacement = replaced.begin();
  std::uint32_t copied = 0;
  // The lines added before offset (and at it, when through is set).
  auto emitInsertions = [&](std::uint32_t offset, bool through) {
    for (; insertions != insertedAt.end() && (insertions->first < offset || (through && insertions->first == offset));
         ++insertions) {
      out.append(content, copied, insertions->first - copied);
      copied = insertions->first;
      // The line they follow must end: only the file's last line can lack
      // its line end, or have a lone "\r" for one.
      if (out.size() > start && out.back() != '\n') out += out.back() == '\r' ? std::string("\n") : newLineEnd;
      for (std::int32_t i : insertions->second) {
        const AddedLine& line = addedLines[static_cast<std::size_t>(i)];
        out += line.text;
        out += line.end;
      }
    }
  };
  for (; replacement != replaced.end(); ++replacement) {
    // A line added after a changed line that ends the file lies at the
    // offset of its value when that is empty: it follows the change.
    emitInsertions(replacement->first, false);
    out.append(content, copied, replacement->first - copied);
    out += replacement->second.value;
    out += replacement->second.lineEnd;
    copied = replacement->second.end;
  }
  emitInsertions(static_cast<std::uint32_t>(content.size()), true);
  out.append(content, copied);
  return WriteFileAtomic(filePath, out);
}

std::string_view ProfileFile::TextOf(const LineAt& line) const {
  if (line.added >= 0) return addedLines[static_cast<std::size_t>(line.added)].text;
  return std::string_view(content).substr(line.begin, line.textEnd - line.begin);
}

std::optional<std::string_view> ProfileFile::FindValue(std::string_view section, std::string_view key) const {
  if (!ValidSection(section) || !ValidKey(key)) return std::nullopt;
  auto it = keyLines.find(KeyIndex(section, key));
  if (it == keyLines.end()) return std::nullopt;
  const LineAt& line = it->second;
  if (line.added < 0) {
    const std::uint32_t value = line.begin + static_cast<std::uint32_t>(TextOf(line).find('=')) + 1;
    if (auto r = replaced.find(value); r != replaced.end()) return std::string_view(r->second.value);
  }
  return ValueOf(TextOf(line));
}

int ProfileFile::ReadNumber(std::string_view section, std::string_view key, int defaultValue, bool sign) const {
  std::optional<std::string_view> found = FindValue(section, key);
  if (!found) return defaultValue;
  std::string_view value = *found;
  Index p = SkipBlanks(value);
  bool negative = false;
  if (sign && p < value.size() && (value[p] == '-' || value[p] == '+')) negative = value[p++] == '-';
  std::uint32_t number = 0;
  for (; p < value.size() && value[p] >= '0' && value[p] <= '9'; ++p) {
    number = number * 10u + static_cast<std::uint32_t>(value[p] - '0');
  }
  if (negative) number = 0u - number;
  return static_cast<int>(static_cast<std::int32_t>(number));
}

int ProfileFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
  return ReadNumber(section, key, defaultValue, false);
}

int ProfileFile::GetSignedInt(std::string_view section, std::string_view key, int defaultValue) const {
  return ReadNumber(section, key, defaultValue, true);
}

std::string ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                                   std::size_t capacity) const {
  return CutToCapacity(FindValue(section, key).value_or(defaultValue), capacity);
}

bool ProfileFile::SetInt(std::string_view section, std::string_view key, int value) {
  return SetString(section, key, std::to_string(value));
}

// Adds a line directly after the line given (at the start of an empty
// profile without one).
ProfileFile::LineAt ProfileFile::AddLine(const std::optional<LineAt>& after, std::string text) {
  LineAt line;
  line.added = static_cast<std::int32_t>(addedLines.size());
  std::uint32_t at = 0;
  std::vector<std::int32_t>* there = nullptr;
  std::vector<std::int32_t>::iterator position;
  if (after && after->added >= 0) {
    at = addedLines[static_cast<std::size_t>(after->added)].at;
    there = &insertedAt[at];
    position = std::find(there->begin(), there->end(), after->added) + 1;
  } else {
    at = after ? after->end : 0;
    there = &insertedAt[at];
    position = there->begin();
  }
  there->insert(position, line.added);
  addedLines.push_back(AddedLine{std::move(text), newLineEnd, at});
  if (!lastLine || (after && lastLine->added == after->added && lastLine->begin == after->begin)) lastLine = line;
  return line;
}

bool ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  if (!ValidSection(section) || !ValidKey(key) || HasLineBreakOrNul(value)) return false;

  // An existing key keeps its line, spelling and indentation; only what
  // follows its '=' changes.
  std::string index = KeyIndex(section, key);
  if (auto it = keyLines.find(index); it != keyLines.end()) {
    const LineAt& line = it->second;
    if (line.added >= 0) {
      std::string& text = addedLines[static_cast<std::size_t>(line.added)].text;
      text.replace(text.find('=') + 1, text.npos, value);
      return true;
    }
    const std::uint32_t at = line.begin + static_cast<std::uint32_t>(TextOf(line).find('=')) + 1;
    Replacement& r = replaced[at];
    r.end = line.end;
    r.value = std::string(value);
    // A line that ended the file without a line end gets one.
    const std::string_view lineEnd = std::string_view(content).substr(line.textEnd, line.end - line.textEnd);
    r.lineEnd = lineEnd.ends_with('\n') ? std::string(lineEnd) : newLineEnd;
    return true;
  }

  std::string entry = std::string(key) + "=" + std::string(value);
  const std::string folded = Folded(section);
  if (auto it = sectionEnds.find(folded); it != sectionEnds.end()) {
    // A new key goes after the section's last line that is not blank, so
    // that the blank lines separating it from the next section stay there.
    it->second = AddLine(it->second, std::move(entry));
    keyLines.emplace(std::move(index), it->second);
    return true;
  }

  if (lastLine && !IsBlankLine(TextOf(*lastLine))) AddLine(lastLine, {});
  const LineAt header = AddLine(lastLine, "[" + std::string(section) + "]");
  const LineAt added = AddLine(header, std::move(entry));
  sectionEnds.emplace(folded, added);
  keyLines.emplace(std::move(index), added);
  return true;
}

}  // namespace platform::files
