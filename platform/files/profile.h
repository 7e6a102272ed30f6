// Profile files: the sectioned "key=value" text files that hold the
// settings.
//
// A profile is read once, changed in memory key by key and written once.
// Every line the program does not change (other sections, other keys,
// comments, blank lines, their order, the spelling of existing keys and each
// line's own line end, whatever it is) is written back byte for byte. Lines
// the program adds end as the file's first line does ("\n" for a new file).
// The file is indexed once when it is read, so that every key is found in
// constant time however large the file is; a file larger than kMaxFileSize
// is not read at all (Load refuses it, and Save never replaces it).
//
// Reading rules:
// - Section names and keys are compared without regard to ASCII case.
// - A line's leading blanks (spaces, tabs) are not part of anything; a line
//   whose first other character is '[' starts a section, named by what lies
//   between '[' and the first ']' (or the end of the line) without its
//   surrounding blanks; one beginning with ';' is a comment.
// - A key is every byte from the first non-blank of the line up to the first
//   '=', blanks included: "Dir     =x" holds the key "Dir     ", which is
//   not the key "Dir". Lines without '=', and lines before the first section,
//   hold no key.
// - A value is every byte after the first '=' up to the end of the line,
//   blanks included; a "\r" that ends the line is not part of it.
// - When a key occurs more than once in a section, or in several sections of
//   the same name, the first in the file is read and written.
//
// Not safe for use from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::files {

class ProfileFile {
 public:
  // The largest file Load reads: a settings file is a few kilobytes, and a
  // larger one is not the program's to read whole into memory.
  static constexpr std::size_t kMaxFileSize = std::size_t{16} << 20;

  // Reads the file at path, replacing what the profile held. A file that
  // does not exist is an empty profile and no error. False when the file
  // exists but cannot be read, or is larger than kMaxFileSize (TooLarge()
  // then says so); the profile is then empty and Save() refuses to write,
  // so that a file the program could not read is never replaced.
  bool Load(const std::string& path);
  // True when the last Load refused the file for its size.
  bool TooLarge() const { return tooLarge; }

  // Writes the profile to the path of the last Load(), creating the file if
  // needed, through a temporary file renamed over the old one. False (with
  // the old file untouched) when it cannot be written.
  bool Save() const;

  // The key's value read as an unsigned decimal number: blanks skipped,
  // then the digits up to the first other character, taken modulo 2^32 so
  // that the low bits of a number too large for an int are still right. A
  // value that starts with no digit (a sign, text, an empty value) reads 0.
  // A missing key gives defaultValue.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
  // The same for a field that may be negative: the digits may follow one
  // sign ('-' negates, '+' does not), so that negative numbers written by
  // SetInt read back.
  int GetSignedInt(std::string_view section, std::string_view key, int defaultValue) const;

  // The key's value, or defaultValue when the key is missing, as a buffer of
  // capacity bytes holds it: at most capacity - 1 bytes (nothing at all for
  // a capacity of 0), ending before a NUL byte, and never ending inside a
  // UTF-8 sequence (a character that does not fit whole is left out).
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                        std::size_t capacity) const;

  // Sets the key's value in memory, adding the section (at the end of the
  // profile) and the key (after the last line of its section) when missing.
  // SetInt writes decimal digits, with a '-' when negative (read it back
  // with GetSignedInt). False, with the
  // profile unchanged, when the section name is empty, has blanks at either
  // end or holds ']'; when the key is empty, starts with a blank, ';' or '['
  // or holds '='; or when any of them holds a line break or a NUL byte.
  bool SetInt(std::string_view section, std::string_view key, int value);
  bool SetString(std::string_view section, std::string_view key, std::string_view value);

 private:
  // A line of the profile: one of the file as read (its bytes stay in
  // content, where begin, textEnd and end find its text and its line end),
  // or one the program added (added is its index in addedLines).
  struct LineAt {
    std::uint32_t begin = 0, textEnd = 0, end = 0;
    std::int32_t added = -1;
  };
  // A line the program added, and the offset in content it follows.
  struct AddedLine {
    std::string text;
    std::string end;
    std::uint32_t at = 0;
  };
  // What replaces the value and line end of a line of the file.
  struct Replacement {
    std::uint32_t end = 0;  // of the line: the replacement runs from its value to here
    std::string value;
    std::string lineEnd;
  };

  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
  int ReadNumber(std::string_view section, std::string_view key, int defaultValue, bool sign) const;
  std::string_view TextOf(const LineAt& line) const;
  LineAt AddLine(const std::optional<LineAt>& after, std::string text);

  std::string filePath;
  std::string content;  // the file as read, without its byte order mark; never changed
  // The first line of each key, by section and key folded to lower case and
  // joined by ']' (which no section name holds).
  std::unordered_map<std::string, LineAt> keyLines;
  // For the first section of each name (folded), the line a new key of that
  // section goes after: its last line that is not blank.
  std::unordered_map<std::string, LineAt> sectionEnds;
  std::optional<LineAt> lastLine;  // of the whole profile
  std::vector<AddedLine> addedLines;
  std::map<std::uint32_t, std::vector<std::int32_t>> insertedAt;  // offset in content: the added lines there, in order
  std::map<std::uint32_t, Replacement> replaced;                  // by the offset of the value replaced
  std::string newLineEnd = "\n";  // how added lines end: as the file's first line does
  bool bom = false;               // the file began with a UTF-8 byte order mark
  bool readable = false;
  bool tooLarge = false;
};

}  // namespace platform::files
