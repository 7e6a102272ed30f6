// The keyboard map on a real X server, rebound by the test with
// XChangeKeyboardMapping (uploads of whole layouts do not take on Xvfb):
// a keysym is found at its keycode and level, a missing one is bound to a
// spare keycode and given back at the end, a scan code settles a tie, and
// injected keys reach the application as the characters they stand for.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/user/input.h"
#include "platform/user/window.h"
#include "session.h"

// X11's headers last: their None is a macro.
#include "platform/x11/keymap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace x11_tests {
namespace {

using platform::x11::KeyMap;

// Binds keycode `code` to `syms` (levels 1, 2 of group 1, ...) and waits until the server has it.
void Bind(Display* dpy, int code, std::vector<KeySym> syms) {
  XChangeKeyboardMapping(dpy, code, static_cast<int>(syms.size()), syms.data(), 1);
  XSync(dpy, False);
}

// Gives keycode `code` the four levels of group 1 (the second two through
// the level-3 shift), with the server's four-level key type.
bool BindFourLevels(Display* dpy, int code, const KeySym (&syms)[4]) {
  XkbDescPtr xkb = XkbGetMap(dpy, XkbAllMapComponentsMask, XkbUseCoreKbd);
  if (!xkb) return false;
  int fourLevel = -1;
  for (int i = 0; i < xkb->map->num_types && fourLevel < 0; ++i) {
    const XkbKeyTypeRec& t = xkb->map->types[i];
    if (t.num_levels != 4 || t.mods.mask != (ShiftMask | Mod5Mask)) continue;
    int found = 0;
    for (int j = 0; j < t.map_count; ++j) {
      const XkbKTMapEntryRec& e = t.map[j];
      found += e.active && ((e.level == 1 && e.mods.mask == ShiftMask) || (e.level == 2 && e.mods.mask == Mod5Mask) ||
                            (e.level == 3 && e.mods.mask == (ShiftMask | Mod5Mask)));
    }
    if (found == 3) fourLevel = i;
  }
  bool ok = false;
  if (fourLevel >= 0) {
    XkbMapChangesRec changes{};
    int types[1] = {fourLevel};
    if (XkbChangeTypesOfKey(xkb, code, 1, XkbGroup1Mask, types, &changes) == Success) {
      KeySym* out = XkbResizeKeySyms(xkb, code, 4);
      for (int i = 0; i < 4; ++i) out[i] = syms[i];
      changes.changed |= XkbKeySymsMask;
      changes.first_key_sym = static_cast<KeyCode>(code);
      changes.num_key_syms = 1;
      ok = XkbChangeMap(dpy, xkb, &changes);
      XSync(dpy, False);
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  return ok;
}

std::vector<KeySym> SymsOf(Display* dpy, int code) {
  int per = 0;
  KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(code), 1, &per);
  std::vector<KeySym> out(syms, syms + per);
  XFree(syms);
  while (!out.empty() && out.back() == NoSymbol) out.pop_back();
  return out;
}

class Keymap : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    dpy = XOpenDisplay(server.name().c_str());
    ASSERT_TRUE(dpy);
    other = XOpenDisplay(server.name().c_str());
    ASSERT_TRUE(other);
    semicolon = XKeysymToKeycode(dpy, XK_semicolon);
    comma = XKeysymToKeycode(dpy, XK_comma);
    grave = XKeysymToKeycode(dpy, XK_grave);
    ASSERT_TRUE(semicolon && comma && grave);
  }
  void TearDown() override {
    if (dpy) XCloseDisplay(dpy);
    if (other) XCloseDisplay(other);
  }
  xtest_env::XServer server;
  Display* dpy = nullptr;
  Display* other = nullptr;  // reads the map as another client sees it
  int semicolon = 0, comma = 0, grave = 0;
};

TEST_F(Keymap, KeysymsAreFoundAtTheirKeycodeAndLevelAsTheMapChanges) {
  KeyMap map(dpy);
  KeyMap::Place at;
  ASSERT_TRUE(map.find(XK_semicolon, 39, at));
  EXPECT_EQ(at.code, semicolon);
  EXPECT_FALSE(at.shift);
  ASSERT_TRUE(map.find(XK_asterisk, 9, at));
  EXPECT_EQ(at.code, XKeysymToKeycode(dpy, XK_8));
  EXPECT_TRUE(at.shift) << "* is Shift + 8";
  EXPECT_NE(map.shiftKey(), 0);

  // ";" on the second level, as on many European layouts; the key's first level is ",".
  Bind(dpy, semicolon, {XK_comma, XK_semicolon});
  map.reload();
  struct Row {
    const char* what;
    KeySym sym;
    unsigned scan;
    int code;
    bool shift;
  } rows[] = {
      {"; needs Shift on its key", XK_semicolon, 39, semicolon, true},
      {", on two keys: the scan code of the comma key picks it", XK_comma, 51, comma, false},
      {", on two keys: the scan code of the other key picks that", XK_comma, 39, semicolon, false},
      {", without a scan code: the lower keycode", XK_comma, 0, std::min(comma, semicolon), false},
  };
  for (const Row& r : rows) {
    ASSERT_TRUE(map.find(r.sym, r.scan, at)) << r.what;
    EXPECT_EQ(at.code, r.code) << r.what;
    EXPECT_EQ(at.shift, r.shift) << r.what;
    EXPECT_FALSE(at.level3) << r.what;
  }
  EXPECT_EQ(map.virtualKeys()[static_cast<std::size_t>(semicolon)], 0xBC) << "the key now reads as ','";
}

TEST_F(Keymap, AKeysymTheLayoutLacksIsBoundToASpareKeycodeKeptUntilTheEnd) {
  Bind(dpy, grave, {NoSymbol});
  int spare = 0;
  {
    KeyMap map(dpy);
    KeyMap::Place at;
    ASSERT_TRUE(map.find(XK_grave, 41, at));
    spare = at.code;
    EXPECT_NE(spare, grave);
    EXPECT_FALSE(at.shift);
    EXPECT_EQ(SymsOf(other, spare).front(), static_cast<KeySym>(XK_grave)) << "another client sees the binding";
    ASSERT_TRUE(map.find(XK_grave, 41, at));
    EXPECT_EQ(at.code, spare) << "the binding is kept, not made again";
    EXPECT_EQ(map.virtualKeys()[static_cast<std::size_t>(spare)], 0xC0);
  }
  EXPECT_TRUE(SymsOf(other, spare).empty()) << "the spare keycode is given back";
}

TEST_F(Keymap, ASymbolOnTheThirdLevelNeedsTheLevelThreeShift) {
  ASSERT_TRUE(BindFourLevels(dpy, semicolon, {XK_comma, XK_less, XK_semicolon, XK_colon}));
  KeyMap map(dpy);
  ASSERT_NE(map.level3Key(), 0) << "the server's map has a level-3 shift";
  KeyMap::Place at;
  ASSERT_TRUE(map.find(XK_semicolon, 39, at));
  EXPECT_EQ(at.code, semicolon);
  EXPECT_TRUE(at.level3);
  EXPECT_FALSE(at.shift);
  ASSERT_TRUE(map.find(XK_colon, 39, at));
  EXPECT_EQ(at.code, semicolon);
  EXPECT_TRUE(at.level3 && at.shift);
}

// ---- injected through the back-end, received by the application -------------------

// A window whose message runs the injections, as a tool's start does.
struct Injector {
  std::function<void()> onMessage;
  platform::user::Hwnd window = 0;
  Injector() {
    platform::user::MessageTable table;
    table.on(platform::user::WM_USER, [this](platform::user::Hwnd, platform::user::WParam, platform::user::LParam) {
      onMessage();
      return platform::user::LResult{0};
    });
    window = platform::user::CreateWindowObject({platform::user::WindowKind::Main, "injector", {}}, std::move(table));
  }
};

TEST(KeymapInjection, KeysArriveAsTheirUsLegendsAlsoWithTheLayoutRebound) {
  Session s;
  ASSERT_TRUE(s.ok());
  Display* dpy = s.user->dpy();
  const int semicolon = XKeysymToKeycode(dpy, XK_semicolon);
  const int grave = XKeysymToKeycode(dpy, XK_grave);
  s.user->moveTo(200, 200);
  Injector injector;
  using namespace platform::user;
  auto stroke = [](bool shift, int vk, unsigned scan) {
    if (shift) keybd_event(VK_SHIFT, 54, 0, 0);
    keybd_event(vk, scan, 0, 0);
    keybd_event(vk, scan, KEYEVENTF_KEYUP, 0);
    if (shift) keybd_event(VK_SHIFT, 54, KEYEVENTF_KEYUP, 0);
  };
  injector.onMessage = [&] {
    stroke(true, '8', 9);     // "*"
    stroke(false, 0xBA, 39);  // ";"
    stroke(true, 0xBA, 39);   // ":"
    stroke(false, 'Q', 16);
  };
  PostMessage(injector.window, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(KeyRelease, XK_q) == 1; }));
  EXPECT_EQ(s.app->typed(), "*;:q");

  // ";" moved to the second level of its key and "`" gone from the layout.
  const std::size_t before = s.app->events().size();
  Bind(dpy, semicolon, {XK_comma, XK_semicolon});
  Bind(dpy, grave, {NoSymbol});
  s.pump();
  injector.onMessage = [&] {
    stroke(false, 0xBA, 39);  // ";"
    stroke(true, 0xBA, 39);   // ":" is nowhere now: bound to a spare keycode
    stroke(false, 0xC0, 41);  // "`"
    stroke(false, 'Q', 16);
  };
  PostMessage(injector.window, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(KeyRelease, XK_q) == 2; }));
  EXPECT_EQ(s.app->typed().substr(4), ";:`q");

  // ";" and ":" on the third and fourth levels, behind the level-3 shift.
  ASSERT_TRUE(BindFourLevels(dpy, semicolon, {XK_comma, XK_less, XK_semicolon, XK_colon}));
  s.pump();
  injector.onMessage = [&] {
    stroke(false, 0xBA, 39);
    stroke(true, 0xBA, 39);
    stroke(false, 'Q', 16);
  };
  PostMessage(injector.window, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(KeyRelease, XK_q) == 3; }));
  EXPECT_EQ(s.app->typed().substr(8), ";:q");
  // No modifier is left down: the sentinel "q" came without Shift.
  EXPECT_EQ(s.app->events().back().state & (ShiftMask | ControlMask | Mod1Mask | Mod5Mask), 0u);
  EXPECT_GT(s.app->events().size(), before);
}

// Another client changes the map right before the program sends keys: the
// change is already on the program's connection, beside the keys' command,
// and the keys are typed from the new map, not the one read before it.
TEST(KeymapInjection, KeysSentRightAfterAMapChangeAreTypedFromTheNewMap) {
  Session s;
  ASSERT_TRUE(s.ok());
  Display* dpy = s.user->dpy();
  const int semicolon = XKeysymToKeycode(dpy, XK_semicolon);
  s.user->moveTo(200, 200);
  Injector injector;
  using namespace platform::user;
  struct Row {
    const char* what;
    std::function<bool()> rebind;
    const char* typed;  // by ";", Shift + ";" and the sentinel "q"
  };
  const Row rows[] = {
      {"; on the second level of its key",
       [&] {
         Bind(dpy, semicolon, {XK_comma, XK_semicolon});
         return true;
       },
       ";:q"},
      {"; and : behind the level-3 shift",
       [&] { return BindFourLevels(dpy, semicolon, {XK_comma, XK_less, XK_semicolon, XK_colon}); }, ";:q"},
      {"the US map again",
       [&] {
         Bind(dpy, semicolon, {XK_semicolon, XK_colon});
         return true;
       },
       ";:q"},
  };
  int sentinels = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bool rebound = false;
    // Each row's keys are read with its own map: typed() reads with the map as it is now.
    const std::size_t before = s.app->events().size();
    injector.onMessage = [&] {
      rebound = row.rebind();
      for (bool shift : {false, true}) {
        if (shift) keybd_event(VK_SHIFT, 54, 0, 0);
        keybd_event(0xBA, 39, 0, 0);
        keybd_event(0xBA, 39, KEYEVENTF_KEYUP, 0);
        if (shift) keybd_event(VK_SHIFT, 54, KEYEVENTF_KEYUP, 0);
      }
      keybd_event('Q', 16, 0, 0);
      keybd_event('Q', 16, KEYEVENTF_KEYUP, 0);
    };
    PostMessage(injector.window, WM_USER, 0, 0);
    ++sentinels;
    ASSERT_TRUE(s.waitFor([&] { return s.app->count(KeyRelease, XK_q) == static_cast<std::size_t>(sentinels); }));
    ASSERT_TRUE(rebound);
    EXPECT_EQ(s.app->typed(before), row.typed);
  }
}

TEST(KeymapInjection, AKeyThatCannotBeTypedSendsNothingAndLeavesNoModifierDown) {
  Session s;
  ASSERT_TRUE(s.ok());
  Injector injector;
  using namespace platform::user;
  injector.onMessage = [&] {
    keybd_event(0xE7, 0, 0, 0);  // a virtual key without a symbol
    keybd_event(0xE7, 0, KEYEVENTF_KEYUP, 0);
    keybd_event('Q', 16, 0, 0);
    keybd_event('Q', 16, KEYEVENTF_KEYUP, 0);
  };
  PostMessage(injector.window, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(KeyRelease, XK_q) == 1; }));
  ASSERT_EQ(s.app->events().size(), 2u);
  EXPECT_EQ(s.app->events().front().state & (ShiftMask | Mod5Mask), 0u);
}

}  // namespace
}  // namespace x11_tests
