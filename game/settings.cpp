// Reading and merging "client_settings.cfg". The game owns the file; the launcher only
// rewrites the eleven lines it knows and leaves every other line where it was.
#include "game/settings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "i18n/catalogue.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/install_layout.h"
#include "platform/paths.h"
#include "platform/replace_file.h"
#include "platform/utf.h"

namespace vyr::patcher {
namespace {

// The keys in the order in which missing ones are appended.
constexpr std::string_view kKeys[] = {"window_mode", "window_width", "window_height", "graphics_quality",
                                      "shadows_enabled", "vsync", "bgm_vol", "sfx_vol",
                                      "bgm_muted", "sfx_muted", "language"};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];

int KeyIndex(std::string_view key) {
  for (int i = 0; i < kKeyCount; ++i) {
    if (kKeys[i] == key) return i;
  }
  return -1;
}

// Lines split at LF, each without its trailing CRs and spaces. A final LF ends the
// last line rather than starting an empty one.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Drops the leading blanks and one sign, as the C conversions do; true for a "-".
bool TakeSpaceAndSign(std::string_view& text) {
  while (!text.empty() && IsCSpace(text.front())) text.remove_prefix(1);
  if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

// Like the C string-to-int conversion: leading blanks, a sign, digits, anything after
// ignored. False when there is no digit or the number leaves the 32-bit range.
bool ReadInt(std::string_view text, std::int32_t& value) {
  const bool negative = TakeSpaceAndSign(text);
  std::int64_t magnitude = 0;
  std::size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) {
    magnitude = magnitude * 10 + (text[digits] - '0');
    if (magnitude > std::int64_t{1} << 31) return false;
    ++digits;
  }
  if (digits == 0) return false;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

// Like the C string-to-float conversion (decimal, "inf", "nan", and "0x" hexadecimal),
// but always with "." as the decimal point. False when there is no number, it
// overflows or underflows a float (subnormal results included), or it is NaN.
bool ReadFloat(std::string_view text, float& value) {
  const bool negative = TakeSpaceAndSign(text);
  // One sign only; from_chars would take a "-" of its own.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  const char* end = text.data() + text.size();
  float parsed = 0;
  std::from_chars_result result{text.data(), std::errc::invalid_argument};
  if (text.size() > 2 && text[0] == '0' && LowerAscii(text[1]) == 'x' && (IsHexDigit(text[2]) || text[2] == '.')) {
    result = std::from_chars(text.data() + 2, end, parsed, std::chars_format::hex);
  }
  // Also "0x" without hexadecimal digits after it, which reads as the "0" alone.
  if (result.ec == std::errc::invalid_argument) {
    result = std::from_chars(text.data(), end, parsed, std::chars_format::general);
  }
  if (result.ec != std::errc() || std::isnan(parsed)) return false;
  if (parsed != 0 && std::fabs(parsed) < std::numeric_limits<float>::min()) return false;
  value = negative ? -parsed : parsed;
  return true;
}

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value < low ? low : value > high ? high : value;
}

// "-0" reads as 0, so the file never says "-0".
float ClampVolume(float value) { return !(value > 0.0f) ? 0.0f : value > 1.0f ? 1.0f : value; }

void ReadClampedInt(std::string_view text, std::int32_t& field, std::int32_t low, std::int32_t high) {
  std::int32_t value = 0;
  if (ReadInt(text, value)) field = Clamp(value, low, high);
}

void ReadVolume(std::string_view text, float& field) {
  float value = 0;
  if (ReadFloat(text, value)) field = ClampVolume(value);
}

std::string WrittenValue(int key, const GameSettings& s) {
  switch (key) {
    case 0: return s.window_mode == 0 ? "windowed" : s.window_mode == 2 ? "fullscreen" : "maximized";
    case 1: return std::to_string(s.window_width);
    case 2: return std::to_string(s.window_height);
    case 3: return std::to_string(s.graphics_quality);
    case 4: return s.shadows_enabled ? "1" : "0";
    case 5: return s.vsync ? "1" : "0";
    case 6: return settings_file::FormatVolume(s.bgm_vol);
    case 7: return settings_file::FormatVolume(s.sfx_vol);
    case 8: return s.bgm_muted ? "1" : "0";
    case 9: return s.sfx_muted ? "1" : "0";
    default: return GetLanguage(s.language).code;
  }
}

enum class Existing { Read, Absent, Unreadable };

// The game's settings file is a few hundred bytes; anything bigger is not one to load.
constexpr std::uint64_t kMaxSettingsBytes = 4u << 20;

// The file's bytes; Absent when nothing is there or what is there is no file at all (a
// FIFO, a device: reading it could hang or never end), Unreadable when a file or folder
// is there but cannot be read.
Existing ReadExisting(const std::u16string& path, std::string& bytes) {
  FileError error;
  if (ReadRegularFile(path, kMaxSettingsBytes, bytes, error)) return Existing::Read;
  bytes.clear();
  FileStatus status;
  if (ReadStatus(path, status, error) && (status.kind == EntryKind::Missing || status.kind == EntryKind::Other)) {
    return Existing::Absent;
  }
  return Existing::Unreadable;
}

}  // namespace

namespace settings_file {

void ApplyLine(std::string_view line, GameSettings& s) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view value = line.substr(equals + 1);
  switch (KeyIndex(line.substr(0, equals))) {
    case 0: s.window_mode = value == "windowed" ? 0 : value == "fullscreen" ? 2 : 1; break;
    case 1: ReadClampedInt(value, s.window_width, 640, 7680); break;
    case 2: ReadClampedInt(value, s.window_height, 480, 4320); break;
    case 3: ReadClampedInt(value, s.graphics_quality, 0, 3); break;
    case 4: s.shadows_enabled = value != "0"; break;
    case 5: s.vsync = value != "0"; break;
    case 6: ReadVolume(value, s.bgm_vol); break;
    case 7: ReadVolume(value, s.sfx_vol); break;
    case 8: s.bgm_muted = value == "1"; break;
    case 9: s.sfx_muted = value == "1"; break;
    case 10: s.language = LanguageFromCode(value); break;
    default: break;  // not ours: kept, never interpreted
  }
}

std::string Merge(std::string_view existing, const GameSettings& settings) {
  bool written[kKeyCount] = {};
  std::string out;
  out.reserve(existing.size() + 256);
  for (std::string_view line : SplitLines(existing)) {
    const std::size_t equals = line.find('=');
    const int key = equals == std::string_view::npos ? -1 : KeyIndex(line.substr(0, equals));
    if (key < 0) {
      out += line;
    } else {
      out += kKeys[key];
      out += '=';
      out += WrittenValue(key, settings);
      written[key] = true;
    }
    out += '\n';
  }
  for (int key = 0; key < kKeyCount; ++key) {
    if (written[key]) continue;
    out += kKeys[key];
    out += '=';
    out += WrittenValue(key, settings);
    out += '\n';
  }
  return out;
}

std::string FormatVolume(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  return std::string(buffer, result.ptr);
}

}  // namespace settings_file

GameSettings LoadGameSettings(std::u16string_view launcherDir) {
  GameSettings settings;
  std::string bytes;
  FileError error;
  if (!ReadRegularFile(GameSettingsPath(std::u16string(launcherDir)), kMaxSettingsBytes, bytes, error)) return settings;
  for (std::string_view line : SplitLines(bytes)) settings_file::ApplyLine(line, settings);
  return settings;
}

bool SaveGameSettings(std::u16string_view launcherDir, const GameSettings& settings) {
  const std::u16string dir(launcherDir);
  const std::u16string path = GameSettingsPath(dir);
  FileError error;
  MakeFolders(DataFolder(dir), error);  // a failure shows in the write below
  std::string existing;
  // A file that exists but cannot be read (held open by the game without sharing, or
  // denied to us) must not be replaced by one that lost the game's own lines.
  if (ReadExisting(path, existing) == Existing::Unreadable) return false;
  return ReplaceFileContents(path, settings_file::Merge(existing, settings), {}, error);
}

}  // namespace vyr::patcher
