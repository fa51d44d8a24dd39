// The trust rules a refused manifest broke, as vyr-update reports them to a script: an
// exit status of its own per rule and the rule's name beside the English text.
#pragma once

#include <string>

#include "updater/failure.h"

namespace vyr::update_tool {

struct Refusal {
  int exitCode = 1;    // 1: not a refusal by a trust rule
  const char16_t* rule = nullptr;
};

// 3 signature, 4 uncertified key, 5 replaced key (lower serial), 6 missing or damaged
// signing statement, 7 expiry; every other failure 1.
Refusal RefusalOf(patcher::FailureKind kind);

}  // namespace vyr::update_tool
