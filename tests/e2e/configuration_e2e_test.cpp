// The configuration screen of the real program on a private X server, with
// and without a compositing manager: opened from the icon, its tool list
// shows the tools' pictures a line apart, a slide dragged from the show
// into the captured list shows its outline on the way and is written to the
// slide list in its new place after OK, a drop on a push button rings the
// bell once, and About shows its pattern and its etched frame; the buttons,
// double clicks and edit dialogs, Edit Keystroke and the slide delay among
// them, change what the settings file keeps.
// Qt before Xlib: Xlib's macros (Status, None, ...) break Qt's headers.
#include <QImage>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_env.h"

namespace {

using namespace program_env;

constexpr std::size_t kRecordSize = 95;  // a slide record: name (9 bytes), then the slide's settings
constexpr unsigned kGrey = 0xC0C0C0, kDark = 0x808080, kWhite = 0xFFFFFF;

// A slide list file: its header holds the show count, then one record a
// slide, show first.
void WriteSlideList(const fs::path& path, const std::vector<std::string>& names, int showCount) {
  std::string bytes(kRecordSize * (names.size() + 1), '\0');
  bytes.replace(0, 8, "NumSlids");
  bytes[9] = static_cast<char>(showCount & 0xFF);
  bytes[10] = static_cast<char>(showCount >> 8);
  for (std::size_t i = 0; i < names.size(); ++i) bytes.replace((i + 1) * kRecordSize, names[i].size(), names[i]);
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a slide list file and its show count.
std::pair<std::vector<std::string>, int> ReadSlideList(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  if (bytes.size() < kRecordSize) return {names, -1};
  const int show = static_cast<unsigned char>(bytes[9]) | (static_cast<unsigned char>(bytes[10]) << 8);
  for (std::size_t at = kRecordSize; at + kRecordSize <= bytes.size(); at += kRecordSize)
    names.emplace_back(bytes.c_str() + at);
  return {names, show};
}

// The root window's pixels at one moment, as 0xRRGGBB.
struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned> pixels;
  unsigned at(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<std::size_t>(y * width + x)] : 0xFF000000u;
  }
};

Shot Take(Display* dpy) {
  XSync(dpy, False);
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes a;
  XGetWindowAttributes(dpy, root, &a);
  Shot s{a.width, a.height, {}};
  XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                          ZPixmap);
  if (!img) return {};
  s.pixels.resize(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      s.pixels[static_cast<std::size_t>(y * a.width + x)] = static_cast<unsigned>(XGetPixel(img, x, y) & 0xFFFFFF);
  XDestroyImage(img);
  return s;
}

// Where `picture` shows exactly on the screen, searching from the top-left.
std::optional<std::pair<int, int>> Find(const Shot& s, const QImage& picture, int fromX = 0, int fromY = 0) {
  for (int y = fromY; y + picture.height() <= s.height; ++y)
    for (int x = fromX; x + picture.width() <= s.width; ++x) {
      bool same = true;
      for (int py = 0; py < picture.height() && same; ++py)
        for (int px = 0; px < picture.width() && same; ++px)
          same = s.at(x + px, y + py) == (picture.pixel(px, py) & 0xFFFFFFu);
      if (same) return std::make_pair(x, y);
    }
  return std::nullopt;
}

QImage Resource(const char* file) {
  return QImage(QString::fromUtf8(RESOURCES_DIR "/") + QString::fromUtf8(file)).convertToFormat(QImage::Format_RGB32);
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

std::optional<Geometry> WindowGeometry(Display* dpy, const std::string& name, int minWidth) {
  const xtest_env::XErrorTrap trap(dpy);  // the window may be gone by the time it is asked
  for (Window w : WindowsNamed(dpy, name)) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a) || a.width < minWidth) continue;
    int x = 0, y = 0;
    Window child;
    if (!XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child)) continue;
    return Geometry{x, y, a.width, a.height};
  }
  return std::nullopt;
}

// Counts the bells the X server rings, through XKB's bell notifications.
class BellListener {
 public:
  explicit BellListener(const std::string& display) : dpy_(XOpenDisplay(display.c_str())) {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!dpy_ || !XkbQueryExtension(dpy_, &opcode, &event_, &error, &major, &minor)) return;
    ok_ = XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(dpy_, False);
  }
  ~BellListener() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return ok_; }
  int bells() {
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == event_ && reinterpret_cast<XkbEvent*>(&e)->any.xkb_type == XkbBellNotify) ++count_;
    }
    return count_;
  }

 private:
  Display* dpy_;
  int event_ = 0;
  bool ok_ = false;
  int count_ = 0;
};

class ConfigurationOnX : public ::testing::TestWithParam<Presentation> {
 protected:
  void SetUp() override {
    desk = std::make_unique<Desktop>(GetParam().compositor, GetParam().kind);
    ASSERT_TRUE(desk->ok);
    user = desk->user.get();
    // Settings and slides beside the program: three slides in the show, one captured.
    program = std::make_unique<Program>(desk->server.name(), Program::Portable);
    program->writeSettings("");
    slides = fs::path(program->dir.path()) / "Slides";
    fs::create_directory(slides);
    for (const char* name : {"intro", "talk", "end", "extra"})
      fs::copy_file(RESOURCES_DIR "/buttons/1021-pen.bmp", slides / (std::string(name) + ".bmp"));
    WriteSlideList(slides / "Slideshw.ini", {"intro", "talk", "end"}, 3);
    // The help page beside the program, and a viewer of the test's own that
    // records what it was asked to open: the desktop's default for web pages
    // in the program's XDG_DATA_HOME and XDG_CONFIG_HOME.
    const fs::path dir = program->dir.path();
    fs::copy_file(HELP_PAGE, dir / "Orvantix.html");
    helpOpened = dir / "help-opened";
    std::ofstream(dir / "record-help") << "#!/bin/sh\necho \"$@\" > '" << helpOpened.string() << "'\n";
    fs::permissions(dir / "record-help", fs::perms::owner_all);
    fs::create_directories(dir / "data/applications");
    std::ofstream(dir / "data/applications/orvanta-test-viewer.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << (dir / "record-help").string()
        << " %f\nMimeType=text/html;\n";
    std::ofstream(dir / "config/mimeapps.list") << "[Default Applications]\ntext/html=orvanta-test-viewer.desktop\n";
    ASSERT_TRUE(program->start(child));
    ASSERT_TRUE(wait([&] { return WindowGeometry(user->dpy(), "Orvanta", 1).has_value(); })) << "the icon";
  }
  bool wait(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return desk->waitFor(done, timeout);
  }
  // The screen, opened with a double click on the icon; its client area.
  // The icon may be mapped a moment before it takes clicks, so the double
  // click is given again while the screen has not come.
  Geometry open() {
    std::optional<Geometry> screen;
    for (int attempt = 0; attempt < 5 && !screen; ++attempt) {
      std::optional<Geometry> icon;
      if (!wait([&] { return (icon = WindowGeometry(user->dpy(), "Orvanta", 1)).has_value() && icon->width <= 32; }))
        return {};
      user->moveTo(icon->x + 16, icon->y + 16);
      std::this_thread::sleep_for(100ms);
      for (int i = 0; i < 2; ++i) {
        user->click(1);
        std::this_thread::sleep_for(50ms);
      }
      wait([&] { return (screen = WindowGeometry(user->dpy(), "Orvanta", 100)).has_value(); }, 3s);
    }
    return screen.value_or(Geometry{});
  }
  // The tool list's first line, found by its picture: the line's top-left corner.
  std::optional<std::pair<int, int>> firstToolLine(const Geometry& g) {
    const QImage pen = Resource("buttons/1021-pen.bmp");
    std::optional<std::pair<int, int>> at;
    wait([&] {
      at = Find(Take(user->dpy()), pen, g.x, g.y);
      return at.has_value();
    });
    if (at) at = std::make_pair(at->first - 11, at->second - 5);
    return at;
  }
  // Keys go to the window under the pointer: no window manager gives the focus.
  // A click on the screen's bare background makes it the active window again.
  void onScreen(const Geometry& g) {
    user->moveTo(g.x + g.width - 10, g.y + 10);
    std::this_thread::sleep_for(100ms);
    user->click(1);
    std::this_thread::sleep_for(200ms);
  }
  void tap(KeySym k, bool alt = false) {
    if (alt) user->key(XK_Alt_L, true);
    user->key(k, true);
    user->key(k, false);
    if (alt) user->key(XK_Alt_L, false);
    std::this_thread::sleep_for(50ms);
  }
  // A window named `name` other than the screen `g`; the pointer goes onto it.
  std::optional<Geometry> window(const std::string& name, const Geometry& g) {
    std::optional<Geometry> found;
    wait([&] {
      const xtest_env::XErrorTrap trap(user->dpy());
      for (Window w : WindowsNamed(user->dpy(), name)) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(user->dpy(), w, &a) || a.width <= 32 || a.map_state != IsViewable) continue;
        int x = 0, y = 0;
        Window c;
        XTranslateCoordinates(user->dpy(), w, DefaultRootWindow(user->dpy()), 0, 0, &x, &y, &c);
        if (x == g.x && y == g.y) continue;
        found = Geometry{x, y, a.width, a.height};
        return true;
      }
      return false;
    });
    if (found) {
      user->moveTo(found->x + found->width / 2, found->y + 5);
      std::this_thread::sleep_for(300ms);
    }
    return found;
  }
  bool gone(const Geometry& w, const std::string& name) {
    return wait([&] {
      const auto now = WindowGeometry(user->dpy(), name, w.width);
      return !now || now->x != w.x || now->y != w.y;
    });
  }
  void drag(int fromX, int fromY, const std::vector<std::pair<int, int>>& path) {
    user->moveTo(fromX, fromY);
    std::this_thread::sleep_for(50ms);
    user->button(1, true);
    for (const auto& [x, y] : path) {
      std::this_thread::sleep_for(60ms);
      user->moveTo(x, y);
    }
  }

  std::unique_ptr<Desktop> desk;
  xtest_env::User* user = nullptr;
  std::unique_ptr<Program> program;
  xtest_env::Child child;
  fs::path slides;
  fs::path helpOpened;
};

// The slide lists' insides, found on a row below their lines: the two runs
// of plain light grey between the screen's two grey separators.
struct Lists {
  int capturedLeft = 0, capturedRight = 0, showLeft = 0, showRight = 0;
};

std::optional<Lists> FindLists(const Shot& s, const Geometry& g, int row) {
  std::vector<int> separators;
  for (int x = g.x; x < g.x + g.width; ++x)
    if (s.at(x, row) == kDark && s.at(x - 1, row) != kDark) separators.push_back(x);
  if (separators.size() < 2) return std::nullopt;
  const int from = separators[separators.size() - 2], to = separators.back();
  std::vector<std::pair<int, int>> runs;
  for (int x = from + 1; x < to; ++x) {
    if (s.at(x, row) != kGrey) continue;
    int end = x;
    while (end + 1 < to && s.at(end + 1, row) == kGrey) ++end;
    if (end - x >= 30) runs.emplace_back(x, end);
    x = end;
  }
  if (runs.size() != 2) return std::nullopt;
  return Lists{runs[0].first, runs[0].second, runs[1].first, runs[1].second};
}

TEST_P(ConfigurationOnX, ToolListSlideDragsBellAndAbout) {
  const Geometry g = open();
  ASSERT_GT(g.width, 100) << "the screen opens from the icon";

  // The pictures of the first lines, exactly as their resources, 34 pixels apart.
  const std::optional<std::pair<int, int>> line0 = firstToolLine(g);
  ASSERT_TRUE(line0) << "the pen's picture on the screen";
  const auto [lx, ly] = *line0;
  Shot s = Take(user->dpy());
  EXPECT_EQ(Find(s, Resource("buttons/1049-pen-straight.bmp"), lx + 11, ly + 5 + 34 - 0),
            std::make_optional(std::make_pair(lx + 11, ly + 5 + 34)));
  EXPECT_EQ(Find(s, Resource("buttons/1019-highlight.bmp"), lx + 11, ly + 5 + 68),
            std::make_optional(std::make_pair(lx + 11, ly + 5 + 68)));

  // The slide lists start where the tool list does; their insides are plain grey below their lines.
  const int row = ly + 100 + ((ly + 100 - g.y) % 2);  // a row where the background has no white dots
  const std::optional<Lists> lists = FindLists(s, g, row);
  ASSERT_TRUE(lists) << "the two slide lists";
  const int showX = (lists->showLeft + lists->showRight) / 2, showY = ly + 3;  // on the show's first line
  const int capturedX = (lists->capturedLeft + lists->capturedRight) / 2;

  // Mid-drag: exactly the border of the moved line is inverted, clipped to the list.
  user->moveTo(showX, showY);
  std::this_thread::sleep_for(100ms);
  user->button(1, true);
  std::this_thread::sleep_for(200ms);
  const Shot before = Take(user->dpy());
  const int dy = 30;
  user->moveTo(showX + 5, showY + dy);
  Shot during;
  int top = 0, bottom = 0;
  ASSERT_TRUE(wait([&] {
    during = Take(user->dpy());
    // The outline's top edge: the row dy below the line's top, inverted across the list.
    top = ly + dy;
    for (int x = lists->showLeft + 5; x <= lists->showRight; ++x)
      if (during.at(x, top) != (before.at(x, top) ^ 0xFFFFFFu)) return false;
    return true;
  })) << "the outline's top edge";
  for (bottom = top + 1; bottom < top + 40; ++bottom)
    if (during.at(lists->showLeft + 20, bottom) == (before.at(lists->showLeft + 20, bottom) ^ 0xFFFFFFu)) break;
  const int lineHeight = bottom - top + 1;
  EXPECT_GE(lineHeight, 10);
  EXPECT_LE(lineHeight, 30);
  int changed = 0, wrong = 0;
  for (int y = g.y; y < g.y + g.height; ++y)
    for (int x = g.x; x < g.x + g.width; ++x) {
      if (during.at(x, y) == before.at(x, y)) continue;
      ++changed;
      const bool onBorder = (y == top || y == bottom) ? x >= lists->showLeft + 5 && x <= lists->showRight
                            : (y > top && y < bottom) ? x == lists->showLeft + 5
                                                      : false;
      wrong += !onBorder || during.at(x, y) != (before.at(x, y) ^ 0xFFFFFFu);
    }
  EXPECT_EQ(wrong, 0) << "only the outline's pixels change, each inverted";
  EXPECT_GT(changed, 2 * (lists->showRight - lists->showLeft - 10));

  // Released on the captured list: the line moves over.
  user->moveTo(capturedX, showY + 40);
  std::this_thread::sleep_for(100ms);
  user->moveTo(capturedX, showY);
  std::this_thread::sleep_for(100ms);
  user->button(1, false);
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(wait([&] {
    const Shot after = Take(user->dpy());
    for (int y = g.y; y < g.y + g.height; ++y)
      for (int x = lists->showLeft; x <= lists->showRight; ++x)
        if ((after.at(x, y) ^ before.at(x, y)) == 0xFFFFFFu && y > top - 1 && y <= bottom) return false;
    return true;
  })) << "no outline stays after the release";

  // A drop on the Delete button below the show list: one bell, nothing moves.
  BellListener bell(desk->server.name());
  ASSERT_TRUE(bell.ok());
  const Shot now = Take(user->dpy());
  int button = 0;
  for (int y = row; y < g.y + g.height && !button; ++y) {
    const unsigned p = now.at(showX, y);
    if (p != kGrey && p != kWhite && now.at(showX, y - 1) != 0 && y > row + 40) button = y;
  }
  ASSERT_GT(button, 0) << "the Delete button below the list";
  drag(showX, showY, {{showX, showY + 20}, {showX, button + 8}});
  user->button(1, false);
  ASSERT_TRUE(wait([&] { return bell.bells() >= 1; })) << "the bell rings";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(bell.bells(), 1);

  // OK (Enter on the focused list) writes the new order.
  user->key(XK_Return, true);
  user->key(XK_Return, false);
  ASSERT_TRUE(wait([&] { return !WindowGeometry(user->dpy(), "Orvanta", 100); })) << "OK closes the screen";
  const auto [names, show] = ReadSlideList(slides / "Slideshw.ini");
  EXPECT_EQ(show, 2);
  EXPECT_EQ(names, (std::vector<std::string>{"talk", "end", "extra", "intro"}));

  // About, from the screen opened again: the pattern and the etched frame.
  const Geometry again = open();
  ASSERT_GT(again.width, 100);
  user->moveTo(again.x + again.width / 2, again.y + again.height / 2);
  user->key(XK_Alt_L, true);
  user->key(XK_a, true);
  user->key(XK_a, false);
  user->key(XK_Alt_L, false);
  std::optional<Geometry> about;
  ASSERT_TRUE(wait([&] { return (about = WindowGeometry(user->dpy(), "About ...", 50)).has_value(); }));
  std::this_thread::sleep_for(300ms);
  Shot a;
  ASSERT_TRUE(wait([&] {
    a = Take(user->dpy());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (a.at(about->x + x, about->y + y) != ((y % 2 == 1 && x % 2 == 0) ? kWhite : kGrey)) return false;
    return true;
  })) << "the pattern from the dialog's client origin";
  // On a row of plain grey through the panel's lower part: one grey line on
  // the left, one white line on the right, nothing else.
  const int prow = about->y + about->height * 3 / 4 + ((about->height * 3 / 4) % 2);
  std::vector<int> darks, whites;
  for (int x = about->x; x < about->x + about->width; ++x) {
    const unsigned p = a.at(x, prow);
    if (p == kDark) darks.push_back(x);
    if (p == kWhite) whites.push_back(x);
    EXPECT_TRUE(p == kDark || p == kWhite || p == kGrey) << x;
  }
  ASSERT_EQ(darks.size(), 1u);
  ASSERT_EQ(whites.size(), 1u);
  EXPECT_LT(darks[0], whites[0]);
  // The grey line runs up to the top edge, which is grey from it to the white line.
  int y = prow;
  while (a.at(darks[0], y - 1) == kDark) --y;
  const int topEdge = y;  // the left line and the top line meet in its corner
  for (int x = darks[0]; x < whites[0]; ++x) EXPECT_EQ(a.at(x, topEdge), kDark) << x;
  EXPECT_NE(a.at(whites[0], topEdge), kDark) << "the corner gap";
  user->key(XK_Escape, true);
  user->key(XK_Escape, false);
  EXPECT_TRUE(wait([&] { return !WindowGeometry(user->dpy(), "About ...", 50); })) << "Esc closes About";
  child.stop();
}

// The value of a key in a settings file, empty when it is not there.
std::string SettingOf(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// Help opens the page in the desktop's viewer; Delete asks and removes the
// slide's file; the tool dialog's overwrite question takes the toolbar's
// trigger; the directory dialog makes and switches to a new directory; and
// Defaults, in a second run, bring the toolbar's long right click back.
TEST_P(ConfigurationOnX, ButtonsDoubleClicksAndDialogs) {
  const Geometry g = open();
  ASSERT_GT(g.width, 100) << "the screen opens from the icon";
  const std::optional<std::pair<int, int>> line0 = firstToolLine(g);
  ASSERT_TRUE(line0) << "the pen's line";

  // Help: the viewer is asked to open the page beside the program.
  onScreen(g);
  tap(XK_h, true);
  ASSERT_TRUE(wait([&] { return fs::exists(helpOpened) && fs::file_size(helpOpened) > 0; })) << "the viewer started";
  EXPECT_NE(e2e::ReadFile(helpOpened).find(program->dir.path() + "/Orvantix.html"), std::string::npos)
      << e2e::ReadFile(helpOpened);

  // Delete: the captured slide is selected when the screen opens; Yes deletes its file.
  onScreen(g);
  tap(XK_d, true);
  std::optional<Geometry> box = window("Orvanta", g);
  ASSERT_TRUE(box) << "the question";
  tap(XK_Return);  // Yes is the default button
  ASSERT_TRUE(wait([&] { return !fs::exists(slides / "extra.bmp"); })) << "the file is deleted";
  EXPECT_TRUE(gone(*box, "Orvanta"));
  EXPECT_TRUE(fs::exists(slides / "intro.bmp"));

  // The tool dialog from a double click on the pen's line: the toolbar's
  // trigger, taken after the question.
  user->moveTo(line0->first + 60, line0->second + 17);
  std::this_thread::sleep_for(100ms);
  user->click(1);
  std::this_thread::sleep_for(50ms);
  user->click(1);
  std::optional<Geometry> tool = window("Tool configuration", g);
  ASSERT_TRUE(tool) << "the tool dialog";
  tap(XK_Down);
  tap(XK_Down);  // None, Short Right Click, Long Right Click
  tap(XK_Return);
  box = window("Orvanta", g);
  ASSERT_TRUE(box) << "the overwrite question";
  tap(XK_Return);
  EXPECT_TRUE(gone(*tool, "Tool configuration")) << "Yes closes the dialog";

  // The directory dialog: a new directory is made and becomes the slide directory.
  onScreen(g);
  tap(XK_c, true);
  std::optional<Geometry> directory = window("Slide Directory", g);
  ASSERT_TRUE(directory) << "the directory dialog";
  tap(XK_a, true);  // the field's text is replaced
  user->key(XK_Control_L, true);
  tap(XK_a);
  user->key(XK_Control_L, false);
  for (KeySym k : {XK_t, XK_a, XK_l, XK_k, XK_s}) tap(k);
  tap(XK_Return);
  ASSERT_TRUE(wait([&] { return fs::is_directory(program->dir.path() + "/talks"); })) << "the new directory";
  EXPECT_TRUE(gone(*directory, "Slide Directory"));
  const auto [names, show] = ReadSlideList(slides / "Slideshw.ini");
  EXPECT_EQ(names, (std::vector<std::string>{"intro", "talk", "end"})) << "the old directory's list, saved";

  // OK, then the end of the program: the settings hold the pen on the long right click.
  onScreen(g);
  tap(XK_Return);
  ASSERT_TRUE(wait([&] { return !WindowGeometry(user->dpy(), "Orvanta", 100); })) << "OK closes the screen";
  child.stop();
  const std::string settings = program->settingsFile();
  EXPECT_EQ(SettingOf(settings, "Trigger [152]"), "2");
  EXPECT_EQ(SettingOf(settings, "Dir     "), "talks");

  // Defaults in a second run.
  ASSERT_TRUE(program->start(child));
  ASSERT_TRUE(wait([&] { return WindowGeometry(user->dpy(), "Orvanta", 1).has_value(); })) << "the icon";
  const Geometry again = open();
  ASSERT_GT(again.width, 100);
  user->moveTo(again.x + again.width - 10, again.y + 10);
  std::this_thread::sleep_for(100ms);
  tap(XK_f, true);
  std::this_thread::sleep_for(300ms);
  tap(XK_Return);
  ASSERT_TRUE(wait([&] { return !WindowGeometry(user->dpy(), "Orvanta", 100); })) << "OK closes the screen";
  child.stop();
  EXPECT_EQ(SettingOf(settings, "Trigger [152]"), "43") << "the toolbar has its long right click again";
  EXPECT_EQ(SettingOf(settings, "Trigger [151]"), "0");
}

// "Custom config" in a keystroke tool's dialog opens Edit Keystroke over it,
// and in Auto Slideshow's the slide delay; what was typed there reaches the
// settings file. A tool's line is reached by typing the start of its name
// into the focused list, then found by its picture.
TEST_P(ConfigurationOnX, CustomConfigEditsAKeystrokeAndTheSlideDelay) {
  const Geometry g = open();
  ASSERT_GT(g.width, 100) << "the screen opens from the icon";
  const std::optional<std::pair<int, int>> line0 = firstToolLine(g);
  ASSERT_TRUE(line0) << "the pen's line";
  const auto toolDialog = [&](std::initializer_list<KeySym> search, int downs, const char* picture) {
    // Two slow clicks on the pen's line give the list the focus and leave its selection as it was.
    user->moveTo(line0->first + 60, line0->second + 17);
    std::this_thread::sleep_for(100ms);
    user->click(1);
    std::this_thread::sleep_for(800ms);
    user->click(1);
    std::this_thread::sleep_for(300ms);
    for (const KeySym k : search) tap(k);
    for (int i = 0; i < downs; ++i) tap(XK_Down);
    std::optional<std::pair<int, int>> at;
    wait([&] { return (at = Find(Take(user->dpy()), Resource(picture), g.x, g.y)).has_value(); });
    if (!at) return std::optional<Geometry>();
    user->moveTo(at->first + 40, at->second + 12);
    std::this_thread::sleep_for(100ms);
    user->click(1);
    std::this_thread::sleep_for(50ms);
    user->click(1);
    return window("Tool configuration", g);
  };
  const auto replaceField = [&](std::initializer_list<KeySym> text) {
    user->key(XK_Control_L, true);
    tap(XK_a);
    user->key(XK_Control_L, false);
    for (const KeySym k : text) tap(k);
  };

  // Keystroke 1 ("keys" finds Keystroke R.Arrow; three lines further): Shift + F5.
  std::optional<Geometry> tool = toolDialog({XK_k, XK_e, XK_y, XK_s}, 3, "buttons/1100-key-1.bmp");
  ASSERT_TRUE(tool) << "Keystroke 1's tool dialog";
  tap(XK_c, true);
  const std::optional<Geometry> keystroke = window("Edit Keystroke", g);
  ASSERT_TRUE(keystroke) << "Edit Keystroke";
  tap(XK_space);  // Shift, the first control, has the focus
  for (int i = 0; i < 3; ++i) tap(XK_Tab);
  replaceField({XK_f, XK_5});
  tap(XK_Return);
  EXPECT_TRUE(gone(*keystroke, "Edit Keystroke")) << "OK with a known key closes it";
  user->moveTo(tool->x + tool->width / 2, tool->y + 5);
  std::this_thread::sleep_for(200ms);
  tap(XK_Escape);
  EXPECT_TRUE(gone(*tool, "Tool configuration"));

  // Auto Slideshow: a delay of 12 seconds.
  tool = toolDialog({XK_a, XK_u, XK_t, XK_o}, 0, "buttons/1079-slideshow-auto.bmp");
  ASSERT_TRUE(tool) << "Auto Slideshow's tool dialog";
  tap(XK_c, true);
  const std::optional<Geometry> delay = window("Enter slide delay", g);
  ASSERT_TRUE(delay) << "the slide delay dialog";
  replaceField({XK_1, XK_2});
  tap(XK_Return);
  EXPECT_TRUE(gone(*delay, "Enter slide delay"));
  user->moveTo(tool->x + tool->width / 2, tool->y + 5);
  std::this_thread::sleep_for(200ms);
  tap(XK_Escape);
  EXPECT_TRUE(gone(*tool, "Tool configuration"));

  onScreen(g);
  tap(XK_Return);
  ASSERT_TRUE(wait([&] { return !WindowGeometry(user->dpy(), "Orvanta", 100); })) << "OK closes the screen";
  child.stop();
  const std::string settings = program->settingsFile();
  EXPECT_EQ(SettingOf(settings, "Height  [79]"), "10052") << "Shift + F5";
  EXPECT_EQ(SettingOf(settings, "Option  [72]"), "12");
}

// Preview shows the slide selected in the Slideshow list (its first line,
// selected when the screen opens) full screen over the configuration
// screen, centred on its background, until a key is pressed.
TEST_P(ConfigurationOnX, PreviewCoversTheScreenUntilAKey) {
  const Geometry g = open();
  ASSERT_GT(g.width, 100) << "the screen opens from the icon";
  ASSERT_TRUE(firstToolLine(g)) << "the screen is painted";
  // The Preview button's centre: (118 + 46 / 2, 133 + 14 / 2) in the screen's 280 x 172 units.
  user->moveTo(g.x + 141 * g.width / 280, g.y + 140 * g.height / 172);
  std::this_thread::sleep_for(100ms);
  user->click(1);
  const QImage slide = Resource("buttons/1021-pen.bmp");
  ASSERT_TRUE(wait([&] {
    const Shot s = Take(user->dpy());
    const unsigned back = s.at(0, 0);
    return s.at(639, 479) == back && s.at(g.x + 5, g.y + 5) == back && s.at(g.x + g.width - 5, g.y + g.height - 5) == back &&
           Find(s, slide, 300, 220) == std::make_optional(std::make_pair(308, 228));
  })) << "the slide at the centre, its background over the whole screen";
  user->key(XK_space, true);
  user->key(XK_space, false);
  EXPECT_TRUE(wait([&] { return firstToolLine(g).has_value(); })) << "a key ends the preview: the configuration screen again";
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, ConfigurationOnX, ::testing::ValuesIn(kPresentations), PresentationName);

}  // namespace
