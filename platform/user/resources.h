// Resources built into the program: bitmaps, cursors and dialog templates,
// found by kind and by name (a number as decimal text, such as "1001", or a
// name such as "MY_BRUSH"; names are compared without regard to case).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/gdi/objects.h"
#include "platform/user/cursor.h"

namespace platform::user {

enum class ResourceKind { Bitmap, Cursor, Dialog };

// Registers data that lives as long as the program (the generated tables).
void RegisterResource(ResourceKind kind, std::string_view name, std::span<const unsigned char> data);
std::optional<std::span<const unsigned char>> FindResource(ResourceKind kind, std::string_view name);

// A bitmap file resource: a monochrome bitmap when the file has one bit a
// pixel (white pixels become 1), else a colour one. Empty when missing or unreadable.
gdi::Bitmap LoadBitmapResource(std::string_view name);
inline gdi::Bitmap LoadBitmapResource(int id) { return LoadBitmapResource(std::to_string(id)); }
// A cursor drawn as text (see ParseCursor). Null when missing or faulty.
Cursor LoadCursorResource(std::string_view name);
inline Cursor LoadCursorResource(int id) { return LoadCursorResource(std::to_string(id)); }
// A dialog template's text; empty when missing.
std::string LoadDialogTemplate(std::string_view name);

}  // namespace platform::user
