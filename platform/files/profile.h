// Profile files: the sectioned "key=value" text files that hold the
// settings.
//
// A profile is read once, changed in memory key by key and written once.
// Everything the file held that the program does not change (other
// sections, other keys, comments, blank lines, their order, the spelling of
// existing keys and the file's line endings) is written back unchanged.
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
#include <string>
#include <string_view>
#include <vector>

namespace platform::files {

class ProfileFile {
 public:
  // Reads the file at path, replacing what the profile held. A file that
  // does not exist is an empty profile and no error. False when the file
  // exists but cannot be read; the profile is then empty and Save() refuses
  // to write, so that a file the program could not read is never replaced.
  bool Load(const std::string& path);

  // Writes the profile to the path of the last Load(), creating the file if
  // needed, through a temporary file renamed over the old one. False (with
  // the old file untouched) when it cannot be written.
  bool Save() const;

  // The key's value read as a decimal number: blanks skipped, then an
  // optional sign ('-' negates, so that negative numbers written by SetInt
  // read back), then the digits up to the first other character, taken
  // modulo 2^32 so that the low bits of a number too large for an int are
  // still right. A value that starts with no digit (also an empty value)
  // reads 0. A missing key gives defaultValue.
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

  // The key's value, or defaultValue when the key is missing, as a buffer of
  // capacity bytes holds it: at most capacity - 1 bytes (nothing at all for
  // a capacity of 0), ending before a NUL byte, and never ending inside a
  // UTF-8 sequence (a character that does not fit whole is left out).
  std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
                        std::size_t capacity) const;

  // Sets the key's value in memory, adding the section (at the end of the
  // profile) and the key (after the last line of its section) when missing.
  // SetInt writes decimal digits, with a '-' when negative. False, with the
  // profile unchanged, when the section name is empty, has blanks at either
  // end or holds ']'; when the key is empty, starts with a blank, ';' or '['
  // or holds '='; or when any of them holds a line break or a NUL byte.
  bool SetInt(std::string_view section, std::string_view key, int value);
  bool SetString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::string::size_type FindKey(std::string_view section, std::string_view key) const;

  std::string filePath;
  std::vector<std::string> lines;  // without their line ends
  bool crlf = false;               // lines end in "\r\n" rather than "\n"
  bool bom = false;                // the file began with a UTF-8 byte order mark
  bool readable = false;
};

}  // namespace platform::files
