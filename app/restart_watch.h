// The restart after a self-update, watched: the new launcher is started with the name of
// an event it sets once its window has drawn its first frame. The old launcher waits a
// few seconds for that; if the new one exits first (a crash, a failure code), the old one
// knows, and can put itself back.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "app/win_handles.h"

namespace vyr::patcher {

// How long the old launcher waits for the new one's first frame. A new launcher that is
// still starting after this is left to it: only one that ended has failed.
inline constexpr std::chrono::seconds kStartedWait{8};

// "--started-event=": the argument that names the event.
inline constexpr std::u16string_view kStartedEventArgument = u"--started-event=";

// Only names of the form "VyrPatcher-started-<digits>-<digits>": an argument can never
// name another object.
bool IsStartedEventName(std::u16string_view name);

class RestartWatch {
 public:
  enum class Outcome {
    Waiting,  // neither the first frame nor an exit yet
    Started,  // the first frame was drawn
    Slow,     // the wait ran out with the program still running: it is left to start
    Failed,   // the program ended first; why says how
  };

  // Starts program with commandLine (the event's argument is added) in folder. False, with
  // why set, when it could not be started.
  bool Start(const std::u16string& program, std::u16string commandLine, const std::u16string& folder,
             std::u16string& why);
  Outcome Poll(std::u16string& why);
  bool started() const { return static_cast<bool>(process_); }
  void Reset();

 private:
  UniqueHandle event_;
  UniqueHandle process_;
  std::chrono::steady_clock::time_point giveUpAt_;
};

// In a launcher started with the event's argument: tells the old one that this one runs.
void SignalStarted(const std::u16string& eventName);

}  // namespace vyr::patcher
