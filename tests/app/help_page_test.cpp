// The help page that ships with the program: it names every tool of the
// catalogue, and every picture it shows is there, beside the program too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "model/catalogue.h"

namespace orvanta::app {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HelpPage, NamesEveryCatalogueTool) {
  const std::string page = Read(HELP_PAGE);
  ASSERT_FALSE(page.empty()) << HELP_PAGE;
  model::ToolTables tables;
  tables.InitCatalogue();
  for (int p = 1; p <= model::LastPosition; ++p) {
    const std::string name = tables.ToolCatalogue[static_cast<std::size_t>(p)].Name;
    // Lists of tools are written "A, B, C"; each name stands whole between such marks.
    const std::regex whole("[>,]\\s*" + std::regex_replace(name, std::regex(R"([\[\]().+$])"), R"(\$&)") + "\\s*[<,]");
    EXPECT_TRUE(std::regex_search(page, whole)) << name;
  }
}

TEST(HelpPage, EveryPictureItShowsShipsBesideIt) {
  const std::string page = Read(HELP_PAGE);
  const std::regex image(R"re(<img src="([^"]+)")re");
  std::set<std::string> pictures;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), image); it != std::sregex_iterator(); ++it)
    pictures.insert((*it)[1]);
  EXPECT_GE(pictures.size(), 5u);
  for (const std::string& picture : pictures) {
    EXPECT_TRUE(fs::is_regular_file(fs::path(HELP_PAGE).parent_path() / picture)) << picture;
    EXPECT_TRUE(fs::is_regular_file(fs::path(BUILT_HELP_DIR) / picture)) << picture << " beside the program";
  }
  EXPECT_TRUE(fs::is_regular_file(fs::path(BUILT_HELP_DIR) / "Orvantix.html"));
}

}  // namespace
}  // namespace orvanta::app
