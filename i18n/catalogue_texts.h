// The static table behind GetText: row = Text identifier, column = language index.
#pragma once

#include "i18n/catalogue.h"

namespace vyr::patcher {

extern const char16_t* const kCatalogue[kTextCount][kLanguageCount];

}  // namespace vyr::patcher
