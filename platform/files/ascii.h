// Case folding for names and keys: ASCII letters only, so that the result
// never depends on the locale. Internal to the file services.
#pragma once

namespace platform::files {

inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace platform::files
