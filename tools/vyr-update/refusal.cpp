/*
 * Maps a failure kind to the exit status and rule name UpdateMain reports; the numbers must match
 * its usage text. Other kinds get status 1 and no rule.
 */
#include "tools/vyr-update/refusal.h"

namespace vyr::update_tool {

Refusal RefusalOf(patcher::FailureKind kind) {
  using patcher::FailureKind;
  switch (kind) {
    case FailureKind::NotSigned: return {3, u"signature"};
    case FailureKind::UnknownKey: return {4, u"certified key"};
    case FailureKind::KeyReplaced: return {5, u"signing-key serial"};
    case FailureKind::NoStatement: return {6, u"signing statement"};
    case FailureKind::Expired: return {7, u"expiry"};
    default: return {};
  }
}

}  // namespace vyr::update_tool
