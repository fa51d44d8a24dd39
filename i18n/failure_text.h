// The words for an engine failure: the one mapping from a Failure to its catalogue text,
// shared by the screens and vyr-update.
#pragma once

#include <string>

#include "i18n/catalogue.h"
#include "updater/failure.h"

namespace vyr::patcher {

struct FailureWords {
  Text text = Text::ErrorUnreachable;
  std::u16string arg;  // the value for "{1}"; empty where the text has none
};

// How an amount in the argument is written: vyr-update's plain "200 MB", or the
// screen's, in the current language's own form (FormatBytes: "1,5 Go", "1,5 ГБ").
enum class AmountForm { Plain, Screen };

// The text that names the failure's cause and its argument (the subject, or for a lack
// of free space the amount needed). A run that was cancelled or has not failed is never
// shown as Failed; it maps to the unreachable text a new Updater has always shown.
FailureWords WordsForFailure(const Failure& failure, AmountForm amounts = AmountForm::Plain);

}  // namespace vyr::patcher
