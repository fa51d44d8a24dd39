// The launcher's screen texts in nine languages and the process-wide language choice.
#pragma once

#include <cstdint>
#include <string_view>

namespace vyr::patcher {

// Identifier of one screen text. The values are fixed and have no gaps; new texts go at
// the end.
enum class Text : std::int32_t {
  LauncherCaption = 0,
  Tagline = 1,
  NewsHeading = 2,
  NoNews = 3,
  WebsiteLink = 4,
  DiscordLink = 5,
  SettingsTitle = 6,
  MinimizeLabel = 7,
  CloseLabel = 8,
  ButtonPlay = 9,
  ButtonUpdating = 10,
  ButtonRetry = 11,
  ButtonStarting = 12,
  StatusConnecting = 13,
  StatusSelfUpdate = 14,
  StatusChecking = 15,
  StatusDownloading = 16,
  StatusInstalling = 17,
  StatusReady = 18,
  StatusCheckingAll = 19,
  ErrorUnreachable = 20,
  ErrorNotSigned = 21,
  ErrorOlderVersion = 22,
  ErrorDiskSpace = 23,    // {1}: a byte size
  ErrorCannotWrite = 24,  // {1}: a file name
  ErrorDownload = 25,     // {1}: a file name
  ErrorDamaged = 26,      // {1}: a file name
  ErrorNoServer = 27,
  ErrorGameStart = 28,
  ErrorBusy = 29,
  AmountOf = 30,          // {1} of {2}
  PerSecond = 31,
  TimeLeft = 32,
  FileOf = 33,            // file {1} of {2}
  Seconds = 34,
  Minutes = 35,
  PatchVersion = 36,
  LauncherVersion = 37,
  DisplayHeading = 38,
  WindowModeLabel = 39,
  ModeWindowed = 40,
  ModeMaximized = 41,
  ModeFullscreen = 42,
  ResolutionLabel = 43,
  ScreenSizeLabel = 44,
  QualityLabel = 45,
  QualityLow = 46,
  QualityMedium = 47,
  QualityHigh = 48,
  QualityUltra = 49,
  ShadowsLabel = 50,
  VSyncLabel = 51,
  SoundHeading = 52,
  MusicLabel = 53,
  EffectsLabel = 54,
  LanguageHeading = 55,
  ButtonSave = 56,
  ButtonCancel = 57,
  ButtonRepair = 58,
  SettingsSaved = 59,
  ValueOn = 60,
  ValueOff = 61,
  DecimalMark = 62,
  SizeKB = 63,            // {1}: a number
  SizeMB = 64,            // {1}: a number
  SizeGB = 65,            // {1}: a number
  PercentValue = 66,      // {1}: a whole number
  ErrorDiskFull = 67,     // {1}: a file name
  ErrorReadOnly = 68,     // {1}: a file name
  ErrorInTheWay = 69,     // {1}: a file name
  ErrorTooManyFiles = 70, // {1}: a file name
  ErrorManifestTooLarge = 71,
  ErrorManifestEncoded = 72,
  ErrorStateUnreadable = 73,   // {1}: the state file, below the install folder
  ErrorFolderInTheWay = 74,    // {1}: the path a folder stands at, below the install folder
  ErrorFileInTheWay = 75,      // {1}: the file's path, below the install folder
  GameStartMissing = 76,
  GameStartDenied = 77,
  GameStartBlocked = 78,
  GameStartDamaged = 79,
  GameStartWrongSystem = 80,
  GameStartInUse = 81,
  GameStartNoMemory = 82,
  GameStartOther = 83,  // {1}: the system's error code
  GameStartRepairHint = 84,
  OfflineUnreachable = 85,  // {1}: the installed patch number
  PlayInstalled = 86,  // {1}: the installed patch number
  StatusPaused = 87,
  StatusRetrying = 88,  // {1} of {2}: the attempt that follows
  ErrorExpired = 89,
  ErrorUnknownKey = 90,
  ErrorKeyReplaced = 91,
  ErrorNoStatement = 92,
  ErrorOutOfMemory = 93,
  ButtonPause = 94,
  ButtonResume = 95,
  DownloadLimitLabel = 96,
  RepairQueued = 97,
  UpdatesHeading = 98,
};

inline constexpr int kTextCount = 99;
inline constexpr int kLanguageCount = 9;

// One row of the language table. `code` is what the settings file and --lang= carry;
// `locale` goes to the text engine and to case mapping.
struct LanguageInfo {
  const char* code;
  const char16_t* native_name;
  const char16_t* locale;
};

// The text of id in the current language: a pointer into the static catalogue, valid
// for the life of the process. An id outside 0..kTextCount-1 gives "".
const char16_t* GetText(Text id);

// The same, in the given language (0..8; anything else reads English). For the
// settings panel's previews and for checks of the catalogue itself.
const char16_t* GetTextIn(Text id, int language);

// Row index of the language table; anything outside 0..8 gives the English row.
const LanguageInfo& GetLanguage(int index);

// Makes index the current language; anything outside 0..8 stores 0 (English).
void SetLanguage(int index);

// The current language index, always 0..8. UI thread only, like SetLanguage.
int CurrentLanguage();

// The language is written right to left (Arabic): the screens lay out as the mirror
// image of the left-to-right layout. Anything outside 0..8 reads English.
bool WritesRightToLeft(int index);

// Index of the language whose code equals code after ASCII lower-casing, or -1.
// Whole codes only: "pt" and "en-us" match nothing.
int LanguageFromCode(std::string_view code);

}  // namespace vyr::patcher
