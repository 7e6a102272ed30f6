// Choosing an installed face for a font request through fontconfig.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>

#include "platform/gdi/font_face.h"

namespace platform::gdi {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, and bytes above 0x7F are
           // negative where char is signed, hence the casts.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Face names of the old desktop that today's systems do not carry, with the
// families that look like them. The name itself is still asked first, so an
// installed face of that name wins.
struct OldFace {
  const char* name;
  std::vector<const char*> families;
};

const std::vector<OldFace>& OldFaces() {
  static const std::vector<OldFace> faces = {
      {"Helv", {"Helvetica", "Arial", "Liberation Sans", "sans-serif"}},
      {"MS Sans Serif", {"Arial", "Helvetica", "Liberation Sans", "sans-serif"}},
      {"Tms Rmn", {"Times", "Times New Roman", "Liberation Serif", "serif"}},
      {"MS Serif", {"Times New Roman", "Times", "Liberation Serif", "serif"}},
      {"Roman", {"Times", "Times New Roman", "Liberation Serif", "serif"}},
      {"Courier", {"Courier New", "Liberation Mono", "monospace"}},
      {"Fixedsys", {"monospace"}},
      {"Terminal", {"monospace"}},
      {"Modern", {"sans-serif"}},
      {"Script", {"cursive"}},
      {"System", {"sans-serif"}},
  };
  return faces;
}

// What the request's pitch and family ask for when its face is not there.
std::vector<const char*> GenericFamilies(int pitchAndFamily) {
  std::vector<const char*> out;
  // Pitch sits in the low two bits and family in the high nibble, so both can add a name. Fixed
  // pitch goes first: FIXED_PITCH with FF_SWISS gives monospace, then sans-serif. With FF_MODERN
  // monospace comes out twice, and FamiliesFor drops the second.
  if ((pitchAndFamily & 0x3) == FIXED_PITCH) out.push_back("monospace");
  switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN: out.push_back("serif"); break;
    case FF_SWISS: out.push_back("sans-serif"); break;
    case FF_MODERN: out.push_back("monospace"); break;
    case FF_SCRIPT: out.push_back("cursive"); break;
    case FF_DECORATIVE: out.push_back("fantasy"); break;
    default: break;
  }
  return out;
}

// Without a file path there is nothing to load, so the result is false and choice stays untouched.
// Past that point each property is optional, and a missing one leaves the default of a fresh
// FaceChoice.
bool ToChoice(FcPattern* font, FaceChoice& choice) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file || !*file) return false;
  choice = {};
  choice.file = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch && family)
    choice.family = reinterpret_cast<const char*>(family);
  int weight = 0;
  if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch) {
    // Fontconfig has its own weight scale, where regular is 80 and bold 200; this brings it to 400
    // and 700. A result that is not positive leaves the default weight.
    const int ot = FcWeightToOpenType(weight);
    if (ot > 0) choice.weight = ot;
  }
  FcBool embolden = FcFalse;
  if (FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) choice.embolden = embolden != FcFalse;
  FcMatrix* m = nullptr;
  // A matrix other than the identity carries a synthetic slant, so only then do its four terms go
  // to the caller.
  if (FcPatternGetMatrix(font, FC_MATRIX, 0, &m) == FcResultMatch && m &&
      (m->xx != 1 || m->xy != 0 || m->yx != 0 || m->yy != 1)) {
    choice.slant = true;
    choice.xx = m->xx;
    choice.xy = m->xy;
    choice.yx = m->yx;
    choice.yy = m->yy;
  }
  return true;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

// The order of the list is the order of preference: the requested name, then its look-alikes, then
// the generics. For "helv" with FF_SWISS that is helv, Helvetica, Arial, Liberation Sans,
// sans-serif; the generic sans-serif at the end is already there and is not added again.
std::vector<std::string> FamiliesFor(const LogFont& request) {
  std::vector<std::string> out;
  auto add = [&out](std::string_view name) {
    if (name.empty()) return;
    for (const auto& have : out)
      if (SameName(have, name)) return;
    out.emplace_back(name);
  };
  add(request.faceName);
  for (const OldFace& old : OldFaces())
    if (SameName(request.faceName, old.name))
      for (const char* f : old.families) add(f);
  for (const char* f : GenericFamilies(request.pitchAndFamily)) add(f);
  return out;
}

int FamilyClassOf(const std::string& family) {
  // The families each generic name stands for, in fontconfig's order.
  struct Generic {
    const char* name;
    int familyClass;
    std::vector<std::string> families;
  };
  // Built once, on the first call, so later changes to the font configuration are not seen here. A
  // generic whose pattern cannot be created keeps an empty list and claims nothing.
  static std::vector<Generic> generics = [] {
    std::vector<Generic> list = {{"sans-serif", FF_SWISS, {}}, {"serif", FF_ROMAN, {}}, {"monospace", FF_MODERN, {}},
                                 {"cursive", FF_SCRIPT, {}},   {"fantasy", FF_DECORATIVE, {}}};
    for (Generic& g : list) {
      PatternPtr pattern(FcPatternCreate());
      if (!pattern) continue;
      FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(g.name));
      FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
      FcChar8* name = nullptr;
      // Substitution has filled the pattern with a ranked list of families; asking for one index
      // after another ends when fontconfig has no more values.
      for (int i = 0; FcPatternGetString(pattern.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i)
        g.families.emplace_back(reinterpret_cast<const char*>(name));
    }
    return list;
  }();
  // The generic that names the family earliest claims it.
  int best = FF_DONTCARE;
  std::size_t bestRank = SIZE_MAX;
  // The bound i < bestRank lets a later generic win only with a strictly better position, and a
  // tie stays with the earlier one. A family at position 3 for sans-serif and 1 for serif comes
  // out as FF_ROMAN.
  for (const Generic& g : generics)
    for (std::size_t i = 0; i < g.families.size() && i < bestRank; ++i)
      if (SameName(g.families[i], family)) {
        best = g.familyClass;
        bestRank = i;
      }
  return best;
}

// Offers candidates to accept, best first, until it returns true; accept therefore has to do the
// actual loading and report whether it worked. False means that no candidate was taken or that
// fontconfig failed.
bool ChooseFace(const LogFont& request, double pixelSize, const std::function<bool(const FaceChoice&)>& accept) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return false;
  for (const std::string& family : FamiliesFor(request))
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // A weight of zero or less means no preference and becomes normal; 1000 is the top of the
  // OpenType scale that FcWeightFromOpenType takes.
  const int weight = request.weight <= FW_DONTCARE ? FW_NORMAL : std::min(request.weight, 1000);
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Outline faces draw well at every size, which a presentation needs; a
  // bitmap face is taken only when nothing else is installed.
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, std::clamp(pixelSize, 1.0, 4096.0));
  // Matching expects both substitutions to have run, the configuration's rules first and the
  // defaults for unset properties after them.
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return false;
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  std::string tried;
  {
    PatternPtr best(FcFontMatch(nullptr, pattern.get(), &result));
    FaceChoice choice;
    if (best && ToChoice(best.get(), choice)) {
      if (accept(choice)) return true;
      tried = choice.file;
    }
  }
  // The best face would not load: go down fontconfig's whole list.
  std::unique_ptr<FcFontSet, FontSetDeleter> set(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!set) return false;
  for (int i = 0; i < set->nfont; ++i) {
    // FcFontSort returns the fonts' bare patterns, unlike FcFontMatch. This call merges in the
    // request and the configuration's font rules, which is where emboldening or a slant matrix can
    // come from.
    PatternPtr prepared(FcFontRenderPrepare(nullptr, pattern.get(), set->fonts[i]));
    FaceChoice choice;
    // The comparison with tried keeps the file that accept has just refused from being offered
    // again.
    if (!prepared || !ToChoice(prepared.get(), choice) || choice.file == tried) continue;
    if (accept(choice)) return true;
  }
  return false;
}

}  // namespace platform::gdi
