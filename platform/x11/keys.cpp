/*
 * Converts between virtual keys and X keysyms: digits, letters and F1 to F12 by their offset in
 * contiguous ranges, the rest by a linear search of one table read in both directions. The first
 * matching row wins, so the order of rows decides which keysym a virtual key with several gets.
 * What neither covers yields NoSymbol or 0.
 */
#include "platform/x11/keys.h"

#include <X11/keysym.h>

#include <iterator>

namespace platform::x11 {

namespace {

struct Pair {
  int vk;
  KeySym sym;
};

// Keys other than letters and digits. Where a virtual key has two keys (the
// left and right Shift), the first listed is the one injected.
constexpr Pair kKeys[] = {
    {0x08, XK_BackSpace}, {0x09, XK_Tab},        {0x0D, XK_Return},      {0x10, XK_Shift_L},
    {0x10, XK_Shift_R},   {0x11, XK_Control_L},  {0x11, XK_Control_R},   {0x12, XK_Alt_L},
    {0x12, XK_Alt_R},     {0x12, XK_Meta_L},     {0x13, XK_Pause},       {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},    {0x20, XK_space},      {0x21, XK_Prior},       {0x22, XK_Next},
    {0x23, XK_End},       {0x24, XK_Home},       {0x25, XK_Left},        {0x26, XK_Up},
    {0x27, XK_Right},     {0x28, XK_Down},       {0x2C, XK_Print},       {0x2D, XK_Insert},
    {0x2E, XK_Delete},    {0x60, XK_KP_0},       {0x61, XK_KP_1},        {0x62, XK_KP_2},
    {0x63, XK_KP_3},      {0x64, XK_KP_4},       {0x65, XK_KP_5},        {0x66, XK_KP_6},
    {0x67, XK_KP_7},      {0x68, XK_KP_8},       {0x69, XK_KP_9},        {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},    {0x6D, XK_KP_Subtract}, {0x6E, XK_KP_Decimal}, {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},  {0x91, XK_Scroll_Lock}, {0xBA, XK_semicolon},  {0xBB, XK_equal},
    {0xBC, XK_comma},     {0xBD, XK_minus},      {0xBE, XK_period},      {0xBF, XK_slash},
    {0xC0, XK_grave},     {0xDB, XK_bracketleft}, {0xDC, XK_backslash},  {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
};

}  // namespace

KeySym KeySymOfVk(int vk) {
  if (vk >= '0' && vk <= '9') return XK_0 + static_cast<KeySym>(vk - '0');
  // Letters give the lowercase keysym, the unshifted one: 'C' becomes XK_a + 2, which is XK_c.
  if (vk >= 'A' && vk <= 'Z') return XK_a + static_cast<KeySym>(vk - 'A');
  // 0x74 gives XK_F1 + 4, which is XK_F5.
  if (vk >= 0x70 && vk <= 0x7B) return XK_F1 + static_cast<KeySym>(vk - 0x70);
  for (const Pair& p : kKeys)
    if (p.vk == vk) return p.sym;
  return NoSymbol;
}

// Not an exact inverse: XK_Shift_R gives 0x10, which KeySymOfVk() turns into XK_Shift_L.
int VkOfKeySym(KeySym sym) {
  if (sym >= XK_0 && sym <= XK_9) return '0' + static_cast<int>(sym - XK_0);
  if (sym >= XK_a && sym <= XK_z) return 'A' + static_cast<int>(sym - XK_a);
  if (sym >= XK_A && sym <= XK_Z) return 'A' + static_cast<int>(sym - XK_A);
  if (sym >= XK_F1 && sym <= XK_F12) return 0x70 + static_cast<int>(sym - XK_F1);
  for (const Pair& p : kKeys)
    if (p.sym == sym) return p.vk;
  // Shifted symbols such as XK_colon have no row and end here.
  return 0;
}

}  // namespace platform::x11
