// The pointer on the X11 desktop: position, shape, the display counter and
// the desktop-wide replacement of the standard arrow. Program thread only.
//
// The arrow is replaced with XFixesChangeCursorByName on "left_ptr", which
// rewrites every cursor of that name, ours included, and gives them the
// replacement's name. So a copy of the original is kept under a name of its
// own, every replacement gets a unique name, and the restore changes the
// replacement back to the copy and renames the copy "left_ptr". The name of
// the replacement in force is kept on the root window, so that the next
// start can repair the desktop of a program that died.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/user/cursor.h"

namespace platform::x11 {

class Pointer {
 public:
  explicit Pointer(Display* dpy);
  ~Pointer();
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;

  Point position();
  void moveTo(Point p);
  // The X cursor for an image, made once per image; for null the desktop's
  // own standard arrow, which every replacement of the arrow reaches.
  Cursor cursorFor(const user::CursorImage* image);
  void setShown(bool shown);
  void replaceArrow(const user::CursorImage* image);

 private:
  Cursor load(const user::CursorImage& image);
  void restoreArrow();
  void repairLeftover();
  Cursor loadArrow();

  Display* dpy_;
  Window root_;
  Atom leftover_;
  bool hidden_ = false;
  struct Made {
    user::CursorImage image;
    Cursor cursor;
  };
  std::vector<Made> made_;
  Cursor arrow_ = None;     // the desktop's arrow, named as it is, for our own shapes
  Cursor original_ = None;  // the copy of the standard arrow
  std::string originalName_, replacementName_;
  int replacements_ = 0;
};

}  // namespace platform::x11
