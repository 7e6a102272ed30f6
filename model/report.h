// How the program's code tells the presenter something. The frame sets it
// to its message box; tests record what would have been shown.
#pragma once

#include <functional>
#include <string>

namespace orvanta::model {

// Shows text to the presenter (a warning with an OK button, no owner).
// An empty function shows nothing.
using MessageSink = std::function<void(const std::string& text)>;

inline void Tell(const MessageSink& sink, const std::string& text) {
  if (sink) sink(text);
}

}  // namespace orvanta::model
