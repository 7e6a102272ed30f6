// The toolbox program as the end-to-end tests start it: copied into a
// directory of its own, with the user's directories (settings, data, the
// session's runtime directory) inside that directory too, so that every
// start begins with fresh settings and leaves nothing elsewhere.
#pragma once

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "support/settings_file.h"
#include "support/temp_dir.h"
#include "xenv.h"

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Program {
  enum Layout {
    Xdg,       // the program's directory holds only the program
    Portable,  // it also holds a settings file: everything stays beside it
  };
  explicit Program(const std::string& display, Layout layout = Xdg) : display(display) {
    fs::copy_file(TOOLBOX_PROGRAM, dir / "toolbox");
    for (const char* sub : {"config", "data", "runtime"}) fs::create_directory(dir / sub);
    fs::permissions(dir / "runtime", fs::perms::owner_all);
    if (layout == Portable) std::ofstream(dir / "orvantix.ini");  // any case marks a portable copy
  }
  // Where the settings file is by the layout's rule.
  std::string settingsFile() const {
    return fs::exists(dir / "orvantix.ini") ? dir / "orvantix.ini" : dir / "config/orvanta/Orvantix.ini";
  }
  xtest_env::ChildOptions options(const std::string& errorFile = {}) const {
    xtest_env::ChildOptions o;
    o.env = {{"XDG_CONFIG_HOME", dir / "config"}, {"XDG_DATA_HOME", dir / "data"}, {"XDG_RUNTIME_DIR", dir / "runtime"}};
    o.errorFile = errorFile;
    return o;
  }
  // Settings the program reads at its start: lines of its settings section,
  // written where the layout's rule looks for them.
  void writeSettings(const std::string& lines) const {
    const fs::path file = settingsFile();
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[Orvantix]\n" << lines;
  }
  bool start(xtest_env::Child& child, const std::string& errorFile = {}) const {
    return child.start({dir / "toolbox"}, display, options(errorFile));
  }
  std::string display;
  orvanta::testing::TempDir dir;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number of keys a settings file holds; a complete one written after a
// run with the default settings holds 584.
inline int KeysIn(const std::string& path) {
  std::ifstream in(path);
  int keys = 0;
  for (std::string line; std::getline(in, line);) keys += line.find('=') != std::string::npos;
  return keys;
}
inline constexpr int kCompleteSettingsKeys = 584;

// The keys of a settings file and their values, as the program wrote them.
using orvanta::testing::SettingsKeys;

// Answers the program's message box with Return until the program ends,
// false when it never does. On a loaded machine the box can appear a moment
// before it takes the keys, so the key is pressed again while it is there.
// Keys go to the window under the pointer: no window manager gives the focus.
inline bool AnswerTheBoxUntilItEnds(xtest_env::User& user, xtest_env::Child& program,
                                    const std::function<void()>& pump) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    for (Window w : xtest_env::WindowsNamed(user.dpy(), "Orvanta")) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(user.dpy(), w, &a) || a.width <= 32) continue;  // an icon
      user.moveTo(a.x + a.width / 2, a.y + a.height / 2);
    }
    user.key(XK_Return, true);
    user.key(XK_Return, false);
    if (xtest_env::WaitFor([&] { return !program.running(); }, pump, 2s)) return true;
  }
  return false;
}

}  // namespace e2e
