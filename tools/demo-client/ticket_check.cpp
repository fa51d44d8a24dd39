/*
 * Takes the ticket from the client's single argument and compares it with the text of the ticket
 * file. TicketFromArguments looks only at the prefix; CheckTicket then judges the ticket's form
 * and reads no file itself, since the caller passes the content in. Each refusal fills message.
 */
#include "ticket_check.h"

namespace vyr::demo {
namespace {

constexpr std::string_view kPrefix = "--patched=";
constexpr std::size_t kTicketLength = 32;

bool IsLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Compares without stopping at the first difference, so the time taken tells nothing
// about how much of a guessed ticket was right.
bool SameBytes(std::string_view a, std::string_view b) {
  // Lengths must agree first, because the loop indexes b by a's size.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

}  // namespace

bool TicketFromArguments(const std::vector<std::string>& arguments, std::string& ticket,
                         std::string& message) {
  if (arguments.empty()) {
    message = "started without a ticket: start the game from the launcher";
    return false;
  }
  // compare clips to a shorter argument instead of throwing. A bare --patched= passes here with an
  // empty ticket, which CheckTicket refuses by its length.
  if (arguments.size() != 1 || arguments[0].compare(0, kPrefix.size(), kPrefix) != 0) {
    message = "unexpected arguments: the launcher passes only --patched=TICKET";
    return false;
  }
  ticket = arguments[0].substr(kPrefix.size());
  return true;
}

bool CheckTicket(std::string_view ticket, bool fileFound, std::string_view fileContent,
                 std::string& message) {
  if (ticket.size() != kTicketLength || !IsLowerHex(ticket)) {
    message = "the ticket is not 32 lower-case hex digits";
    return false;
  }
  if (!fileFound) {
    message = "no ticket file: start the game from the launcher";
    return false;
  }
  // A trailing newline would make the content 33 bytes, which is refused.
  if (!SameBytes(ticket, fileContent)) {
    message = "the ticket does not match the launcher's ticket file";
    return false;
  }
  return true;
}

}  // namespace vyr::demo
