// What the updater publishes about its run; the screen is drawn from copies of this only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "updater/failure.h"

namespace vyr::patcher {

enum class Phase : std::int32_t {
  Connecting = 0,
  UpdatingLauncher = 1,
  Checking = 2,
  Downloading = 3,
  Installing = 4,
  Ready = 5,
  Failed = 6,
  Restarting = 7,
};

struct SnapshotNews {
  std::u16string date;
  std::u16string title;
  std::u16string text;
};

struct Snapshot {
  Phase phase = Phase::Connecting;
  bool repair = false;
  // Why the run failed, in Failed; kept until the next failure replaces it.
  Failure failure;
  // In Failed, when no manifest could be had or one was refused: the install is whole as
  // the last finished run left it, so the game may be played as it is (the fields below
  // then describe that patch).
  bool offlinePlay = false;
  // The manifest path being handled (the newest when several download at once).
  std::u16string file;
  // In Restarting: the full path of the new launcher, which the front end starts.
  std::u16string newLauncher;
  std::uint64_t doneBytes = 0;
  std::uint64_t totalBytes = 0;
  std::int32_t fileIndex = 0;
  std::int32_t fileCount = 0;
  double bytesPerSecond = 0;
  // In Downloading: the downloads are held (Updater::Pause); no byte moves.
  bool paused = false;
  // In Downloading and UpdatingLauncher: a transfer broke off and attempt retryAttempt
  // of retryCount follows; 0 once bytes arrive again. bytesPerSecond is then 0.
  std::int32_t retryAttempt = 0;
  std::int32_t retryCount = 0;
  // Copies of the accepted manifest's fields.
  std::uint64_t patchVersion = 0;
  std::u16string created;
  std::vector<SnapshotNews> news;
  std::u16string website;
  std::u16string discord;
  std::u16string game;
};

}  // namespace vyr::patcher
