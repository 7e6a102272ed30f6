// A libFuzzer target for the profile reader and writer: every input is
// checked for the same properties as the property test's corpus
// (profile_properties.h), and any crash, sanitizer report or broken
// property stops the run with the input that caused it. Built with
// -DORVANTA_BUILD_FUZZERS=ON and clang; run for as long as wanted, with a
// directory for the inputs it finds before the corpus (see README.md).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "profile_properties.h"
#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::files::test::TempDir dir;
  static const std::string path = dir / "Orvantix.ini";
  std::string failure;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!platform::files::test::CheckProfileProperties(path, bytes, platform::files::test::ReadText,
                                                     platform::files::test::WriteText, failure)) {
    std::fprintf(stderr, "property broken: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
