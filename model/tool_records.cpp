// The default settings of every tool, some of them taken from the screen
// size.
#include <initializer_list>

#include "model/catalogue.h"

namespace orvanta::model {

namespace {

// The defaults of one tool as plain ints, so that an entry below names just the fields that differ
// from zero and can use screen arithmetic without casts. Designated initializers must follow the
// declaration order, so a member moved here breaks the entries that name it out of turn.
struct Defaults {
  int Height = 0;
  int MaxHeight = 0;
  int Width = 0;
  int MaxWidth = 0;
  int Color = 0;
  int Palette = 0;
  int PenWidth = 0;
  int MaxPenWidth = 0;
  int Brush = 0;
  int Option = 0;
  int ConfigKind = kConfigNone;
};

// Writes every field of Defaults, named by the entry or not. Two entries for the same id therefore
// do not add up: the later one replaces the earlier, with zeros where it names nothing.
void Apply(ToolRecord& r, const Defaults& d) {
  // The sizes are narrowed to 16 signed bits, so a screen side may be at most 32768 for its "side
  // - 1" to fit.
  r.Height = static_cast<std::int16_t>(d.Height);
  r.MaxHeight = static_cast<std::int16_t>(d.MaxHeight);
  r.Width = static_cast<std::int16_t>(d.Width);
  r.MaxWidth = static_cast<std::int16_t>(d.MaxWidth);
  // From here on the fields are single bytes, and a default above 255 would lose its high bits
  // without notice.
  r.Color = static_cast<std::uint8_t>(d.Color);
  r.Palette = static_cast<std::uint8_t>(d.Palette);
  r.PenWidth = static_cast<std::uint8_t>(d.PenWidth);
  r.MaxPenWidth = static_cast<std::uint8_t>(d.MaxPenWidth);
  r.Brush = static_cast<std::uint8_t>(d.Brush);
  r.Option = static_cast<std::uint8_t>(d.Option);
  r.ConfigKind = static_cast<std::uint8_t>(d.ConfigKind);
}

}  // namespace

// Clears all records, then fills them group by group from the entries below. The screen size
// enters through the arrows, the stamped boxes and ellipses, the holes and the bars; the
// monochrome flag changes only the colour of tools 8 and 42.
void ToolTables::ResetToolRecords(int screenWidth, int screenHeight, bool monochrome) {
  // Needed because the entries do not cover every tool, and Defaults does not cover every field: a
  // tool's text, for one, is emptied here and not by Apply.
  for (ToolRecord& r : ToolRecords) r = ToolRecord{};

  // All divisions by these two round down. On a screen of 1024 by 768 the arrows get a Height of
  // 1024 / 100 = 10, and the bar of tool 39 gets a Width of 1024 / 120 = 8.
  const int W = screenWidth;
  // Full extents are written as H - 1 and W - 1, so the screen must be at least one pixel each way
  // or they turn negative. With H = 768 the hole of tool 32 starts at 767 / 7 = 109 high, and the
  // circles at 767 / 4 = 191 both ways.
  const int H = screenHeight;
  // Gives each listed id its own copy of the same defaults. The ids go straight to Record, so they
  // are tool ids and not catalogue positions.
  auto set = [this](std::initializer_list<int> ids, const Defaults& d) {
    for (int id : ids) Apply(Record(id), d);
  };

  // Freehand lines and dragged shapes.
  set({2, 1, 5, 6}, {.Color = 1, .Palette = 1, .PenWidth = 6, .MaxPenWidth = 30, .Brush = 1});
  // Highlighters start outside the highlight colours, which shows yellow.
  set({4, 3}, {.Color = 10, .Palette = 2, .PenWidth = 12, .MaxPenWidth = 30, .Brush = 2});

  // Zooms: Option is the factor.
  set({7, 46}, {.Option = 2});
  set({47}, {.Option = 3});
  set({48}, {.Option = 4});

  // Time and countdown: blue, black where blue would not show.
  set({8, 42}, {.Color = monochrome ? 13 : 3, .Palette = 1});

  // Blinds: black blanks, shades in the black-only palette.
  set({9, 10, 11, 12}, {.Color = 13, .Palette = 1});
  set({28, 29, 30, 31}, {.Color = 1, .Palette = 3});

  // Arrows: Option is the direction.
  const Defaults arrow{
      .Height = W / 100, .MaxHeight = 30, .Color = 1, .Palette = 1, .PenWidth = 1, .MaxPenWidth = 20, .Brush = 1};
  // One working copy serves all four arrows. Only Option changes between the calls, and set copies
  // the values out at once, so a later change does not reach a tool already set.
  Defaults a = arrow;
  a.Option = 1;
  set({13}, a);
  a.Option = 5;
  set({14}, a);
  a.Option = 7;
  set({15}, a);
  a.Option = 3;
  set({16}, a);

  set({18}, {.Height = 6, .MaxHeight = 20, .Color = 3, .Palette = 1, .PenWidth = 4, .MaxPenWidth = 20, .Brush = 1});
  set({19}, {.Height = 9, .MaxHeight = 30, .Color = 1, .Palette = 1, .PenWidth = 4, .MaxPenWidth = 20, .Brush = 1});
  set({20}, {.Height = 20,
             .MaxHeight = 150,
             .Width = 20,
             .MaxWidth = 150,
             .Color = 1,
             .Palette = 1,
             .PenWidth = 1,
             .MaxPenWidth = 20,
             .Brush = 1});

  // Stamped boxes and ellipses: hollow, solid, highlighted.
  const Defaults box{.Height = 20,
                     .MaxHeight = H - 1,
                     .Width = 40,
                     .MaxWidth = W - 1,
                     .Color = 1,
                     .Palette = 1,
                     .PenWidth = 3,
                     .MaxPenWidth = 20};
  // The copy is changed step by step and keeps what earlier steps set. Brush 4 gives the hollow
  // box, 1 the solid one and 2 the highlighted one.
  Defaults b = box;
  b.Brush = 4;
  set({21}, b);
  b.Brush = 1;
  set({50}, b);
  // Must stay behind the calls for 21 and 50, which would otherwise take palette 2 as well.
  b.Palette = 2;
  b.Brush = 2;
  set({51}, b);
  const Defaults ellipse{.Height = 25,
                         .MaxHeight = H - 1,
                         .Width = 50,
                         .MaxWidth = W - 1,
                         .Color = 1,
                         .Palette = 1,
                         .PenWidth = 2,
                         .MaxPenWidth = 20};
  // Takes the same three steps as the box, with the ellipse's own sizes and pen width.
  Defaults e = ellipse;
  e.Brush = 4;
  set({22}, e);
  e.Brush = 1;
  set({52}, e);
  // Last for the same reason as with the box: tools 22 and 52 keep palette 1.
  e.Palette = 2;
  e.Brush = 2;
  set({53}, e);

  // Holes: blanks black in the standard palette, shades in the black one.
  set({32}, {.Height = (H - 1) / 7, .MaxHeight = H - 1, .Width = W - 1, .MaxWidth = W - 1, .Color = 13, .Palette = 1});
  set({33}, {.Height = (H - 1) / 7, .MaxHeight = H - 1, .Width = W - 1, .MaxWidth = W - 1, .Color = 1, .Palette = 3});
  set({34},
      {.Height = (H - 1) / 4, .MaxHeight = H - 1, .Width = (W - 1) / 4, .MaxWidth = W - 1, .Color = 13, .Palette = 1});
  set({35},
      {.Height = (H - 1) / 4, .MaxHeight = H - 1, .Width = (W - 1) / 4, .MaxWidth = W - 1, .Color = 1, .Palette = 3});
  set({36},
      {.Height = H - 1, .MaxHeight = H - 1, .Width = (W - 1) / 7, .MaxWidth = (W - 1) / 2, .Color = 13, .Palette = 1});
  set({37}, {.Height = H - 1, .MaxHeight = H - 1, .Width = (W - 1) / 7, .MaxWidth = W - 1, .Color = 1, .Palette = 3});
  // Circles start with their width taken from the screen height too.
  set({69}, {.Height = (H - 1) / 4,
             .MaxHeight = H - 1,
             .Width = (H - 1) / 4,
             .MaxWidth = W - 1,
             .Color = 13,
             .Palette = 1,
             .Option = 1});
  set({70}, {.Height = (H - 1) / 4,
             .MaxHeight = H - 1,
             .Width = (H - 1) / 4,
             .MaxWidth = W - 1,
             .Color = 1,
             .Palette = 3,
             .Option = 1});

  // Bars.
  set({38}, {.Height = H / 100,
             .MaxHeight = (H - 1) / 8,
             .Width = W - 1,
             .MaxWidth = W - 1,
             .Color = 1,
             .Palette = 1,
             .PenWidth = 1,
             .MaxPenWidth = 20,
             .Brush = 1,
             .Option = 1});
  set({39}, {.Height = H - 1,
             .MaxHeight = H - 1,
             .Width = W / 120,
             .MaxWidth = (W - 1) / 8,
             .Color = 1,
             .Palette = 1,
             .PenWidth = 1,
             .MaxPenWidth = 20,
             .Brush = 1,
             .Option = 1});
  set({40}, {.Height = 25,
             .MaxHeight = (H - 1) / 8,
             .Width = W - 1,
             .MaxWidth = W - 1,
             .Color = 1,
             .Palette = 2,
             .PenWidth = 1,
             .MaxPenWidth = 20,
             .Brush = 2,
             .Option = 1});
  set({41}, {.Height = H - 1,
             .MaxHeight = H - 1,
             .Width = 25,
             .MaxWidth = (W - 1) / 8,
             .Color = 1,
             .Palette = 2,
             .PenWidth = 1,
             .MaxPenWidth = 20,
             .Brush = 2,
             .Option = 1});

  // Slide shows; the automatic one's Option is the delay in seconds.
  set({54}, {.Color = 3, .Palette = 1});
  set({72}, {.Color = 3, .Palette = 1, .Option = 5, .ConfigKind = kConfigSlideDelay});

  set({60, 61, 62, 63}, {.ConfigKind = kConfigSound});
  set({79, 80, 81, 82, 83, 84, 85, 86, 87}, {.ConfigKind = kConfigKeystroke});
  // The fixed keystrokes: key numbers of Left, Right and Esc.
  set({90}, {.Height = 62});
  set({91}, {.Height = 63});
  set({92}, {.Height = 61});
}

}  // namespace orvanta::model
