// Which raw event stands for a core event of the same input (platform/x11/input).
#include <gtest/gtest.h>

#include "platform/x11/input.h"

namespace x11_tests {
namespace {

// A core event and the raw event of the same input: they may be stamped a
// millisecond or more apart (seen with XTest on Xvfb, the raw one earlier,
// where an exact match left a drag's press waiting 600 ms and its moves unseen).
TEST(RawEvents, FitTheCoreEventStampedCloseToThem) {
  struct Row {
    std::uint32_t raw, core, lead;
    bool fits;
  };
  const Row rows[] = {
      {1000, 1000, 2, true},            // the same millisecond
      {1000, 1001, 2, true},            // the core event a millisecond later
      {1000, 1002, 2, true},            // at the edge of the lead
      {1000, 1003, 2, false},           // too long before: another input's
      {1001, 1000, 2, true},            // or the other way round
      {1003, 1000, 2, false},
      {1000, 1050, 50, true},           // the buttons' wider window
      {0xFFFFFFFFu, 1, 2, true},        // across the wrap of server time
      {1, 0xFFFFFFFFu, 2, true},
      {5, 0xFFFFFFFFu, 2, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(platform::x11::RawTimeFits(r.raw, r.core, r.lead), r.fits) << r.raw << " / " << r.core << " lead " << r.lead;
}

}  // namespace
}  // namespace x11_tests
