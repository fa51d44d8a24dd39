// Turns catalogue texts, byte counts, counts and durations into screen text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "i18n/catalogue.h"

namespace vyr::patcher {

// Joins pieces that stand side by side on the status detail line.
inline constexpr std::u16string_view kStatusSeparator = u"   \u00B7   ";

// The text of id in the current language with {1}, {2}, {3} replaced by the arguments.
// An argument is never searched for the placeholder it replaced, but one inserted for
// {1} that holds "{2}" is filled in by the {2} pass. An id outside the catalogue gives "".
std::u16string FormatText(Text id, std::u16string_view arg1 = {}, std::u16string_view arg2 = {},
                          std::u16string_view arg3 = {});

// The same filling for any template text.
std::u16string FillPlaceholders(std::u16string_view text, std::u16string_view arg1 = {},
                                std::u16string_view arg2 = {}, std::u16string_view arg3 = {});

// "0 KB" .. "1024.0 MB" .. "1.00 GB" in the current language's decimal mark and unit
// names, the number joined to its unit by a no-break space ("1,5 Mo", "1,5 МБ").
// The engine, the log and vyr-update print their own plain form instead.
std::u16string FormatBytes(std::uint64_t count);

// Plain decimal, "-" for negatives, no grouping.
std::u16string FormatCount(std::int32_t n);

// Remaining time, rounded up: "{1} s" below a minute, else "{1} min" (whole units + 1).
std::u16string FormatDuration(double seconds);

// The pieces of the status and footer lines.
std::u16string TransferredAmountText(std::uint64_t doneBytes, std::uint64_t totalBytes);
std::u16string SpeedText(double bytesPerSecond);
std::u16string RemainingTimeText(std::uint64_t doneBytes, std::uint64_t totalBytes, double bytesPerSecond);
std::u16string FileCounterText(std::int32_t fileIndex, std::int32_t fileCount);
std::u16string LauncherVersionText();
// int(fraction * 100 + 0.0001) in the current language's percent form ("57%", "57 %").
std::u16string PercentText(float fraction);

// The pieces joined with kStatusSeparator; empty pieces are joined like any other.
std::u16string JoinStatusPieces(std::initializer_list<std::u16string_view> pieces);

}  // namespace vyr::patcher
