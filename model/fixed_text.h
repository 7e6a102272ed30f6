// A zero-terminated text of fixed capacity, as the tables and the slide
// records hold it: at most Capacity - 1 bytes, so that a writer can never
// run past the buffer, whatever it is given.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace orvanta::model {

// The text with its ASCII letters in lower case, as names are shown and
// compared where case does not count.
inline std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The longest prefix of text that fits maxBytes bytes and ends neither
// before a NUL byte nor inside a UTF-8 sequence.
inline std::string_view CutText(std::string_view text, std::size_t maxBytes) {
  std::string_view::size_type nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  if (text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

template <std::size_t Capacity>
class FixedText {
  static_assert(Capacity > 0, "a text needs room for its terminating zero");

 public:
  static constexpr std::size_t kMaxLength = Capacity - 1;

  FixedText() = default;
  FixedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely

  // Stores text, cut to what fits (see CutText).
  void assign(std::string_view text) {
    std::string_view cut = CutText(text, kMaxLength);
    buffer.fill('\0');
    cut.copy(buffer.data(), cut.size());
    length = cut.size();
  }
  FixedText& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  std::string_view view() const { return {buffer.data(), length}; }
  std::string str() const { return std::string(view()); }
  const char* c_str() const { return buffer.data(); }
  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
  void clear() { assign({}); }

  friend bool operator==(const FixedText& a, const FixedText& b) { return a.view() == b.view(); }
  friend bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& os, const FixedText& t) { return os << t.view(); }

 private:
  std::array<char, Capacity> buffer{};
  std::size_t length = 0;
};

}  // namespace orvanta::model
