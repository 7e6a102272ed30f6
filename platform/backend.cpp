/*
 * Holds the behaviour a backend inherits when it does not bring its own, and the pointer to the
 * backend in use. Callers reach the platform through CurrentBackend, which yields the quiet
 * backend until SetBackend installs another. The inherited methods build on the backend's own: the
 * wait measures with now(), and the window content functions work on what windowSurface returns.
 */
#include "platform/backend.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ports/device_lines.h"

namespace platform {

std::uint64_t Backend::nowUs() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

std::unique_ptr<ports::SignalLine> Backend::openSignalLine(int portCode) {
  return ports::OpenSignalLine(portCode, ports::DeviceDirectory());
}

namespace ports {
std::unique_ptr<SignalLine> OpenReceiverLine(int portCode) { return CurrentBackend().openSignalLine(portCode); }
}  // namespace ports

void Backend::emptyLoop(std::uint64_t rounds) {
  for (std::uint64_t i = 0; i < rounds; ++i)
    for (int j = 0; j < 10; ++j) asm volatile("" ::: "memory");  // kept: the loop is what is timed
}

void Backend::waitButtonChange(std::uint64_t, std::uint32_t until) {
  // The unsigned difference read as signed stays right when the millisecond clock wraps: with
  // until 5 and now 4294967290 it is 11. A deadline already past comes out negative and does not
  // sleep.
  const auto left = static_cast<std::int32_t>(until - now());
  if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
}

bool WindowContentFits(const gdi::Surface& content, const gdi::BitmapObject& bitmap) {
  const gdi::Surface* s = bitmap.surface.get();
  return s && !s->mono() && !bitmap.selectedInto && s->width() == content.width() && s->height() == content.height();
}

gdi::Bitmap Backend::windowBitmap(user::Hwnd hwnd) {
  const gdi::Surface* content = windowSurface(hwnd);
  return content ? gdi::CreateCompatibleBitmap(content->width(), content->height()) : gdi::Bitmap{};
}

bool Backend::swapWindowContent(user::Hwnd hwnd, gdi::BitmapObject& bitmap) {
  gdi::Surface* content = windowSurface(hwnd);
  // Refusing before the first note or swap leaves both the window and the bitmap untouched.
  if (!content || !WindowContentFits(*content, bitmap)) return false;
  // One write of every pixel: the window shows it as any other.
  content->noteWriting(content->bounds(), true);
  // Counts the surface as one run of pixels from row(0), which needs rows stored back to back and
  // both surfaces of equal size, as WindowContentFits checks.
  const std::size_t n = static_cast<std::size_t>(content->width()) * static_cast<std::size_t>(content->height());
  std::swap_ranges(content->row(0), content->row(0) + n, bitmap.surface->row(0));
  content->noteWrite(content->bounds());
  return true;
}

namespace {

// Answers without a screen, input or sound: queries report nothing and requests fail, but the
// clock runs, so timed waits still end.
class QuietBackend final : public Backend {
 public:
  std::uint32_t now() override {
    using namespace std::chrono;
    // Cut to 32 bits, so it starts again from 0 after about 49.7 days.
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  void wake() override {}
  gdi::Surface* screen() override { return nullptr; }
  void invalidateScreen() override {}
  Point cursorPos() override { return {}; }
  void setCursorPos(Point) override {}
  void setCursorShape(const user::CursorImage*) override {}
  void replaceStandardArrow(const user::CursorImage*) override {}
  bool playSound(const std::string&) override { return false; }
  void setCursorShown(bool) override {}
  bool keyDown(int) override { return false; }
  void inject(const InjectedInput&) override {}
  void setHookInterest(HookInterest) override {}
  user::Hwnd activeWindow() override { return 0; }
  bool windowFrame(user::Hwnd, Rect&) override { return false; }
  bool caretPos(Point&) override { return false; }
  void windowShown(user::Hwnd, bool) override {}
  int messageBox(user::Hwnd, const std::string&, const std::string&, unsigned) override { return 0; }
  void beep(unsigned) override {}
  bool openFileDialog(user::OpenFileName&) override { return false; }
  bool help(const std::string&, unsigned) override { return false; }
  void trace(const std::string&) override {}
};

QuietBackend quiet;
std::atomic<Backend*> current{&quiet};

}  // namespace

void Backend::pause(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
TimeOfDay SystemTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  // A failed conversion gives a default TimeOfDay.
  if (!localtime_r(&now.tv_sec, &local)) return {};
  return {local.tm_hour, local.tm_min, local.tm_sec};
}

// Only the pointer is kept, so the backend must outlive its use; passing null before destroying it
// brings the quiet one back.
void SetBackend(Backend* backend) { current.store(backend ? backend : &quiet); }
Backend& CurrentBackend() { return *current.load(); }

}  // namespace platform
