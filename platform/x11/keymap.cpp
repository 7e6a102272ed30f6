/*
 * Types virtual keys through XTest whatever layout the server has. A press chooses a keysym, looks
 * it up in a cached XKB map, binds it to a keycode without symbols if it is absent, and presses
 * the modifiers its level needs before the key itself. Lookups see only what the last reload
 * cached. Each held key keeps a record of its keycode and modifier changes, from which its release
 * undoes them in the opposite order.
 */
#include "platform/x11/keymap.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>

#include "platform/x11/keys.h"
#include "platform/x11/xutil.h"

namespace platform::x11 {

KeySym UsShiftedSymOfVk(int vk) {
  static constexpr KeySym kDigits[] = {XK_parenright, XK_exclam,      XK_at,    XK_numbersign, XK_dollar,
                                       XK_percent,    XK_asciicircum, XK_ampersand, XK_asterisk, XK_parenleft};
  // The index is the digit itself: '8' gives kDigits[8], the asterisk.
  if (vk >= '0' && vk <= '9') return kDigits[vk - '0'];
  switch (vk) {
    case 0xBA: return XK_colon;
    case 0xBB: return XK_plus;
    case 0xBC: return XK_less;
    case 0xBD: return XK_underscore;
    case 0xBE: return XK_greater;
    case 0xBF: return XK_question;
    case 0xC0: return XK_asciitilde;
    case 0xDB: return XK_braceleft;
    case 0xDC: return XK_bar;
    case 0xDD: return XK_braceright;
    case 0xDE: return XK_quotedbl;
    default: return NoSymbol;
  }
}

namespace {

// The group a key uses when `group` is the keyboard's: wrapped into the
// groups the key has.
int KeyGroup(XkbDescPtr xkb, int code, int group) {
  const int groups = XkbKeyNumGroups(xkb, code);
  // A keycode without symbols has no groups; -1 marks it and avoids a modulo by zero. With group
  // 2, a key that has two groups uses group 0.
  return groups == 0 ? -1 : group % groups;
}

}  // namespace

KeyMap::KeyMap(Display* dpy) : dpy_(dpy) {
  XDisplayKeycodes(dpy_, &minCode_, &maxCode_);
  maxCode_ = std::min(maxCode_, 255);
  reload();
}

KeyMap::~KeyMap() {
  for (KeyCode code : spares_) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(dpy_, code, 1, &none, 1);
  }
  if (!spares_.empty()) XSync(dpy_, False);
  if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
}

void KeyMap::reload() {
  if (xkb_) XkbFreeKeyboard(xkb_, 0, True);
  xkb_ = XkbGetMap(dpy_, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd);
  XkbStateRec state{};
  group_ = XkbGetState(dpy_, XkbUseCoreKbd, &state) == Success ? state.group : 0;
  // Cleared before the null check, so a failed read leaves no keys or masks of the old map behind.
  shiftKey_ = level3Key_ = 0;
  level3Mask_ = 0;
  vkOfCode_.fill(0);
  if (!xkb_) return;
  for (int code = minCode_; code <= maxCode_; ++code) {
    const int g = KeyGroup(xkb_, code, group_);
    if (g < 0) continue;
    const KeySym first = XkbKeySymEntry(xkb_, code, 0, g);
    vkOfCode_[static_cast<std::size_t>(code)] = VkOfKeySym(first);
    if (first == XK_Shift_L && !shiftKey_) shiftKey_ = static_cast<KeyCode>(code);
    // A key without a modifier bit is passed over, since lookup() recognises level-3 entries by
    // this mask.
    if (first == XK_ISO_Level3_Shift && !level3Key_ && xkb_->map->modmap[code]) {
      level3Key_ = static_cast<KeyCode>(code);
      level3Mask_ = xkb_->map->modmap[code];
    }
  }
  // With no Shift_L as a first symbol, the lowest keycode tied to the Shift modifier is taken.
  if (!shiftKey_)
    for (int code = minCode_; code <= maxCode_ && !shiftKey_; ++code)
      if (xkb_->map->modmap[code] & ShiftMask) shiftKey_ = static_cast<KeyCode>(code);
}

bool KeyMap::lookup(KeySym sym, unsigned scan, Place& out) const {
  if (!xkb_ || sym == NoSymbol) return false;
  bool found = false;
  int bestCost = 0;
  bool bestScan = false;
  for (int code = minCode_; code <= maxCode_; ++code) {
    const int g = KeyGroup(xkb_, code, group_);
    if (g < 0) continue;
    const int width = XkbKeyGroupWidth(xkb_, code, g);
    for (int level = 0; level < width; ++level) {
      if (XkbKeySymEntry(xkb_, code, level, g) != sym) continue;
      // The fewest modifiers that reach this level, made of Shift and the level-3 shift only.
      bool reachable = level == 0;
      unsigned mods = 0;
      if (!reachable) {
        const XkbKeyTypePtr type = XkbKeyKeyType(xkb_, code, g);
        for (int i = 0; i < type->map_count; ++i) {
          const XkbKTMapEntryRec& e = type->map[i];
          const unsigned m = e.mods.mask;
          // Entries that need any other modifier, such as Lock, are skipped, because send() can
          // press only these two.
          if (!e.active || e.level != level || m == 0 || (m & ~(ShiftMask | level3Mask_)) != 0) continue;
          if (!reachable || std::popcount(m) < std::popcount(mods)) mods = m;
          reachable = true;
        }
      }
      if (!reachable) continue;
      const bool shift = (mods & ShiftMask) != 0, level3 = level3Mask_ && (mods & level3Mask_) == level3Mask_;
      if (level3 && !level3Key_) continue;
      const int cost = int{shift} + int{level3};
      const bool scanMatch = scan != 0 && static_cast<unsigned>(code) == scan + 8;
      // Fewer modifiers win before the scan code counts: scan 10 prefers keycode 18, but not over
      // a keycode of lower cost. On a full tie the lowest keycode stays.
      if (!found || cost < bestCost || (cost == bestCost && scanMatch && !bestScan)) {
        found = true;
        bestCost = cost;
        bestScan = scanMatch;
        out = {static_cast<KeyCode>(code), shift, level3};
      }
    }
  }
  return found;
}

bool KeyMap::find(KeySym sym, unsigned scan, Place& out) {
  if (lookup(sym, scan, out)) return true;
  return sym != NoSymbol && bindSpare(sym, out);
}

bool KeyMap::bindSpare(KeySym sym, Place& out) {
  if (!xkb_) return false;
  // The highest keycode without symbols: the least likely to be a key a
  // keyboard really sends.
  for (int code = maxCode_; code >= minCode_; --code) {
    if (KeyGroup(xkb_, code, group_) >= 0) continue;
    // The same symbol on both levels, so a held Shift does not change what the key types.
    KeySym both[2] = {sym, sym};
    ErrorTrap trap(dpy_);
    XChangeKeyboardMapping(dpy_, code, 2, both, 1);
    if (trap.code() != Success) return false;
    spares_.push_back(static_cast<KeyCode>(code));
    // lookup() reads the cached map, so it finds the new binding only after this; the keycode also
    // stops counting as spare.
    reload();
    return lookup(sym, 0, out);
  }
  return false;
}

// ---- injection ------------------------------------------------------------------

void KeyInjector::fake(KeyCode code, bool press) { XTestFakeKeyEvent(dpy_, code, press ? True : False, CurrentTime); }

void KeyInjector::send(int vk, unsigned scan, bool up) {
  constexpr int kShift = 0x10;
  auto it = down_.find(vk);
  if (up) {
    // A release without a recorded press is ignored, and after two presses the first release only
    // lowers the count to 1.
    if (it == down_.end() || --it->second.presses > 0) return;
    const Down d = it->second;
    down_.erase(it);
    fake(d.code, false);
    if (d.addedLevel3) fake(map_.level3Key(), false);
    if (d.addedShift) fake(map_.shiftKey(), false);
    if (d.droppedShift) {
      // Shift may have been released while this key was down; then it stays up.
      auto shift = down_.find(kShift);
      if (shift != down_.end()) fake(shift->second.code, true);
    }
    return;
  }
  if (it != down_.end()) {  // a second press of a key we hold (Shift latched and asked for)
    ++it->second.presses;
    return;
  }
  const auto shift = down_.find(kShift);
  const bool shiftHeld = shift != down_.end();
  // Only an injected Shift is seen here. Held with '8' it asks for the asterisk; 'A' has no US
  // shifted symbol, so its lowercase keysym is looked up and Shift stays down as a modifier.
  KeySym sym = shiftHeld ? UsShiftedSymOfVk(vk) : NoSymbol;
  const bool usShifted = sym != NoSymbol;
  if (!usShifted) sym = KeySymOfVk(vk);
  KeyMap::Place at;
  if (sym == NoSymbol || !map_.find(sym, scan, at)) return;
  // Checked before anything is pressed, so that a missing Shift key leaves no half-sent
  // combination.
  if (at.shift && !shiftHeld && !map_.shiftKey()) return;
  Down d;
  d.code = at.code;
  d.presses = 1;
  if (at.shift && !shiftHeld) {
    fake(map_.shiftKey(), true);
    d.addedShift = true;
  }
  // The US shifted symbol lies on a level without Shift here: let go of
  // Shift while the key is down.
  if (!at.shift && shiftHeld && usShifted) {
    // On a French layout the ampersand of Shift + 7 is the unshifted 1 key.
    fake(shift->second.code, false);
    d.droppedShift = true;
  }
  if (at.level3) {
    fake(map_.level3Key(), true);
    d.addedLevel3 = true;
  }
  fake(d.code, true);
  down_[vk] = d;
}

}  // namespace platform::x11
