// The X server's keyboard map as the program's injected keys need it:
// where a keysym lies (keycode and level in the current XKB group), which
// modifiers that level needs, and the keys to press for them. A keysym the
// map lacks is bound to a spare keycode (one without symbols) the first time
// it is needed, and kept until the map is closed, when the spare keycodes
// are given back: a binding undone at once loses the key, because the
// receiving client reads the map again only after the undo.
//
// One thread uses a map: the one that owns its connection.
#pragma once

#include <X11/Xlib.h>
#include <X11/XKBlib.h>

#include <array>
#include <map>
#include <vector>

namespace platform::x11 {

// The symbol a US keyboard gives for the key with Shift held (Shift + 8 is
// "*", Shift + ; is ":"); NoSymbol for keys without one (letters, arrows,
// function keys), on which Shift is only a modifier.
KeySym UsShiftedSymOfVk(int vk);

class KeyMap {
 public:
  explicit KeyMap(Display* dpy);
  ~KeyMap();  // restores the spare keycodes
  KeyMap(const KeyMap&) = delete;
  KeyMap& operator=(const KeyMap&) = delete;

  // Reads the map again; after every mapping change, ours included.
  void reload();

  struct Place {
    KeyCode code = 0;
    bool shift = false;   // the level needs Shift
    bool level3 = false;  // the level needs the level-3 shift
  };
  // Where `sym` can be typed in the current group: among the keycodes that
  // have it, the one whose level needs the fewest modifiers, then the one
  // whose evdev number is the scan code (keycode = scan + 8). A keysym the
  // map lacks is bound to a spare keycode. False when it cannot be typed.
  bool find(KeySym sym, unsigned scan, Place& out);

  // The keys that make the modifiers; 0 when the map has none.
  KeyCode shiftKey() const { return shiftKey_; }
  KeyCode level3Key() const { return level3Key_; }

  // The virtual key of each keycode's first-level symbol in the current group.
  const std::array<int, 256>& virtualKeys() const { return vkOfCode_; }

 private:
  struct Candidate {
    KeyCode code;
    bool shift, level3;
  };
  bool lookup(KeySym sym, unsigned scan, Place& out) const;
  bool bindSpare(KeySym sym, Place& out);

  Display* dpy_;
  int minCode_ = 8, maxCode_ = 255;
  XkbDescPtr xkb_ = nullptr;
  int group_ = 0;
  unsigned level3Mask_ = 0;
  KeyCode shiftKey_ = 0, level3Key_ = 0;
  std::array<int, 256> vkOfCode_{};
  std::vector<KeyCode> spares_;  // bound by us, in the order they were taken
};

// Sends the program's injected keys through XTest whatever the layout: the
// keysym comes from the key's US legend (with an injected Shift held, its
// US shifted symbol where it has one), and the level's Shift and level-3
// shift are pressed around the key as the layout needs them and released
// after it. A key that cannot be typed sends nothing and presses nothing.
class KeyInjector {
 public:
  explicit KeyInjector(Display* dpy) : dpy_(dpy), map_(dpy) {}
  KeyMap& map() { return map_; }
  // One injected key event; the scan code picks among keycodes of one symbol.
  void send(int vk, unsigned scan, bool up);

 private:
  struct Down {
    KeyCode code = 0;
    int presses = 0;
    bool addedShift = false, addedLevel3 = false, droppedShift = false;
  };
  void fake(KeyCode code, bool press);
  Display* dpy_;
  KeyMap map_;
  std::map<int, Down> down_;  // the virtual keys we hold down
};

}  // namespace platform::x11
