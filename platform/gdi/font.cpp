// Placeholder until the font code lands: no face can be loaded.
#include "platform/gdi/font.h"

#include "platform/gdi/dc.h"

namespace platform::gdi {
struct FontObject {};
Font CreateFontIndirect(const LogFont&) { return {}; }
Font CreateFont(int, int, int, int, int, bool, bool, bool, int, int, int, int, int, std::string_view) { return {}; }
Font GetStockFont(int) { return {}; }
std::string FontFamilyName(const Font&) { return {}; }
std::string FontFilePath(const Font&) { return {}; }
bool GetTextMetrics(const Dc&, TextMetrics&) { return false; }
Size GetTextExtent(const Dc&, std::string_view) { return {}; }
int DrawText(Dc&, std::string_view, Rect&, unsigned) { return 0; }
bool TextOut(Dc&, int, int, std::string_view) { return false; }
}  // namespace platform::gdi
