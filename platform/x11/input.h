// Input on the X11 desktop: button and key state, hook dispatch through
// grabs, re-injection, the program's injected input and the watchdog.
//
// Two connections and two threads of their own:
// - the state thread reads XInput 2 raw button and key events of the slave
//   devices, which keep arriving while the pointer is grabbed or frozen, and
//   answers keyDown() at once; it also runs the watchdog;
// - the grab thread applies the hook owner's interest as grabs, offers every
//   event a grab holds to the hooks and re-injects, through XTest on its own
//   connection, what they let pass; it also sends the program's injections.
#pragma once

// The platform's headers come before X11's, whose None, Bool and Status are macros.
#include "platform/backend.h"

namespace platform::x11 {
inline constexpr HookInterest kNoInterest = HookInterest::None;
}

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace platform::x11 {

class KeyInjector;

// The server's time on an input's raw event and on the core event of the
// same input can differ by a millisecond or more (seen with XTest input on
// Xvfb: the raw one a millisecond earlier). Whether a raw event at `rawTime`
// can be the one of a core event at `coreTime`: at most `lead` milliseconds
// apart (server times wrap).
bool RawTimeFits(std::uint32_t rawTime, std::uint32_t coreTime, std::uint32_t lead);
// How far apart a button's raw and core events may be stamped: its change is
// still the first unmatched one of that button and direction, so a wide
// window mixes up nothing.
inline constexpr std::uint32_t kButtonRawLeadMs = 50;
// How far a key's raw event may lead its core event: the key's state is
// awaited by time alone, so the window stays at the skew seen.
inline constexpr std::uint32_t kKeyRawLeadMs = 2;

class Input {
 public:
  // The position of the mouse event a hook is handling on this thread, if any.
  static bool EventPosition(Point& p) {
    if (!offeredPosition) return false;
    p = *offeredPosition;
    return true;
  }
  // A message that waited this long while something is grabbed lifts every grab.
  static constexpr std::uint32_t kWatchdogMs = 10000;

  explicit Input(const std::string& display);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Stops both threads and lifts every grab; the destructor does it too.
  void stop();

  // False when a connection failed or the server lacks XInput 2.2 or XTest.
  bool ok() const { return ok_; }

  // Any thread: whether the button or key is down on any device now.
  bool keyDown(int vk) const;
  // Any thread: the recent changes of the left and right buttons, and a wait
  // for the next one (the gesture window sleeps there).
  std::vector<ButtonChange> buttonChanges() const;
  void waitButtonChange(std::uint64_t afterSeq, std::uint32_t until);

  // Program thread. The interest is applied by the grab thread, in order
  // with the injections flushed after it.
  void setInterest(HookInterest interest);
  void inject(const InjectedInput& input);  // held until flush()
  void flush();
  void setGrabCursor(Cursor cursor);

  // What is in force now: the interest the grabs held stand for, and
  // whether the passive right-button grab was refused (another client holds it).
  HookInterest applied() const { return applied_.load(); }
  // Where the pointer is, as the events under the pointer grab tell; false
  // when no grab holds the pointer or no event has come since it began.
  bool knownPointer(Point& p) const {
    const HookInterest a = applied_.load();
    if (!pointerKnown_ || (a != HookInterest::Pointer && a != HookInterest::PointerAndKeyboard)) return false;
    const std::uint64_t v = lastPointer_.load();
    p = {static_cast<int>(static_cast<std::int32_t>(v >> 32)), static_cast<int>(static_cast<std::int32_t>(v & 0xFFFFFFFFu))};
    return true;
  }
  // The program moved the pointer: ask the server next time.
  void forgetPointer() { pointerKnown_ = false; }
  bool rightButtonRefused() const { return refused_.load(); }
  bool suspended() const { return suspended_.load(); }
  bool settled() const { return done_.load() == sent_.load(); }

 private:
  static thread_local const Point* offeredPosition;
  struct Command {
    enum Kind { Interest, Inject, SetCursor, Reapply, Stop };
    explicit Command(Kind k) : kind(k) {}
    Kind kind;
    HookInterest interest = kNoInterest;
    std::vector<InjectedInput> inputs;
    Cursor cursor = None;
  };

  void send(Command c);
  void runState();
  void runGrabs();
  void handleGrabEvent(XEvent& e);
  bool offer(const XEvent& e);
  void awaitState(Time t);
  void reinject(const XEvent& e);
  void liftGrabs(bool pointer);  // the pointer's (passive and active) or the keyboard's
  void sendThroughXTest(const InjectedInput& in);
  void apply();
  int grabPointer();  // with cursor_, else with none: an X grab status
  void sendInjected(const InjectedInput& in);
  void lift();
  void noteHeld();
  void readKeyTable();
  void readMapChanges();
  void keepChange(int vk, bool down, std::uint32_t serverTime);
  bool findChange(int vk, bool down, std::uint32_t serverTime, std::uint64_t& seq, std::uint32_t& time);

  bool ok_ = false;
  Display* state_ = nullptr;  // the state thread's connection
  Display* grab_ = nullptr;   // the grab thread's connection
  Window root_ = 0;
  int screenNo_ = 0;
  int xiOpcode_ = 0;
  int stateWake_ = -1, grabWake_ = -1;  // eventfds
  std::thread stateThread_, grabThread_;

  // Key state: per device and code on the state thread, summed in atomics.
  std::array<std::atomic<int>, 256> keys_{};
  std::array<std::atomic<int>, 8> buttons_{};
  // The keyboard map: read again on every mapping change (grab thread).
  std::unique_ptr<KeyInjector> keyInjector_;
  int xkbEventBase_ = -1;
  mutable std::mutex keyTableLock_;  // guards the two tables below
  std::array<std::vector<int>, 256> codesOfVk_;
  std::array<int, 256> vkOfCode_{};

  // The recent button changes, kept by the state thread with the server's
  // time of each, so that the grab thread can find the change of the event
  // it offers, even one it comes to late. Bounded: memory stays flat however
  // much input comes.
  struct KeptChange {
    ButtonChange change;
    std::uint32_t serverTime;
  };
  static constexpr std::size_t kKeptChanges = 2048;  // a second of a burst of 1,000 clicks
  mutable std::mutex changesLock_;
  std::condition_variable changed_;
  std::deque<KeptChange> changes_;
  std::uint64_t nextChange_ = 1;
  std::uint64_t matched_ = 0;  // the latest change found for an offered event

  std::mutex commandLock_;
  std::deque<Command> commands_;
  std::vector<InjectedInput> pending_;  // program thread only

  // The grabs. Guarded by grabLock_, which the grab thread holds except while
  // a hook runs, so that the watchdog can lift them even then.
  std::mutex grabLock_;
  HookInterest want_ = kNoInterest;
  bool passiveArmed_ = false, passiveActive_ = false;
  bool pointerGrabbed_ = false, keyboardGrabbed_ = false;
  bool retry_ = false;
  Cursor cursor_ = None;
  std::set<int> buttonsDown_, keysDown_;  // pressed under our grabs
  std::atomic<HookInterest> applied_{kNoInterest};
  std::atomic<std::uint64_t> lastPointer_{0};
  std::atomic<bool> pointerKnown_{false};
  std::atomic<bool> held_{false}, suspended_{false}, refused_{false};
  std::atomic<bool> stopState_{false};
  std::atomic<std::uint64_t> sent_{0}, done_{0};  // commands
  // The server time of the latest raw event the state thread has counted.
  std::atomic<std::uint32_t> rawTime_{0};
  std::atomic<bool> anyRaw_{false};
  bool repeat_ = false;  // the key being offered was down before
};

}  // namespace platform::x11
