// The profile's load-and-save properties (profile_properties.h) over a small
// corpus of files and many seeded mutations of each: every line the program
// does not change goes back byte for byte, whatever the file holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "profile_properties.h"
#include "temp_dir.h"

namespace platform::files {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

// The corpus lies beside this file.
std::vector<std::filesystem::path> CorpusFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(ORVANTA_PROFILE_CORPUS)) files.push_back(entry.path());
  // The directory iterator promises no order; sorting gives the cases the same sequence on every
  // machine.
  std::sort(files.begin(), files.end());
  return files;
}

// Pieces a mutation inserts: the bytes that give a profile its structure.
const std::vector<std::string> kPieces = {"\r",  "\n",       "\r\n",      "\r\r\n", "[",        "]",
                                          "=",   " ",        "\t",        ";",      "Orvantix", "Location",
                                          "k",   "K=",       "[Orvantix]", "[other]\n", std::string(1, '\0'),
                                          "\xEF\xBB\xBF", "x=1\n"};

// Applies one to four random edits: insert a piece, erase up to eight bytes, overwrite one byte,
// or repeat up to sixteen bytes in place. Repeating two bytes at the start of "k=1" gives "k=k=1".
std::string Mutate(std::string bytes, std::mt19937& random) {
  const int steps = 1 + static_cast<int>(random() % 4);
  for (int s = 0; s < steps; ++s) {
    // The position may equal the size, which means the end. An insertion there appends, while the
    // other edits need a byte at that position and do nothing.
    const std::size_t at = bytes.empty() ? 0 : random() % (bytes.size() + 1);
    switch (random() % 4) {
      case 0:
        bytes.insert(at, kPieces[random() % kPieces.size()]);
        break;
      case 1:
        if (at < bytes.size()) bytes.erase(at, 1 + random() % 8);
        break;
      case 2:
        if (at < bytes.size()) bytes[at] = static_cast<char>(random() % 256);
        break;
      default:
        if (at < bytes.size()) bytes.insert(at, bytes.substr(at, 1 + random() % 16));
        break;
    }
  }
  return bytes;
}

class ProfileProperties : public ::testing::TestWithParam<std::filesystem::path> {};

// Round 0 checks the file as it is. Mutations then pile up over ten inputs before the next one
// starts from the seed again, so both light and heavy damage is tried.
TEST_P(ProfileProperties, HoldForTheFileAndItsMutations) {
  const std::optional<std::string> seed = ReadText(GetParam().string());
  ASSERT_TRUE(seed);
  TempDir dir;
  const std::string path = dir / "Orvantix.ini";
  // Seeded from the file name without its directory, so where the corpus lies does not matter.
  std::mt19937 random(static_cast<unsigned>(std::hash<std::string>{}(GetParam().filename().string())));
  std::string input = *seed;
  for (int round = 0; round < 120; ++round) {
    std::string failure;
    if (!test::CheckProfileProperties(path, input, ReadText, WriteText, failure)) {
      // PrintToString escapes control bytes, so the failing input can be read from the log.
      ADD_FAILURE() << failure << "\nround " << round << ", input: " << ::testing::PrintToString(input);
      return;
    }
    input = Mutate(round % 10 == 0 ? *seed : input, random);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ProfileProperties, ::testing::ValuesIn(CorpusFiles()),
                         [](const auto& info) {
                           // GoogleTest requires unique names of letters, digits and underscores.
                           // Two corpus files whose stems differ only in underscores would clash.
                           std::string name = info.param.stem().string();
                           std::erase(name, '_');
                           return name;
                         });

}  // namespace
}  // namespace platform::files
