// The demo game client's check of the ticket the launcher hands it: the same 32 hex
// digits on its command line and in data/patcher_ticket.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyr::demo {

// Name of the ticket file inside the install folder.
inline constexpr std::string_view kTicketFile = "data/patcher_ticket.txt";

// Finds the ticket in the client's arguments (without the program name). The launcher
// passes exactly one argument, "--patched=" followed by the ticket; anything else is
// refused with a message.
bool TicketFromArguments(const std::vector<std::string>& arguments, std::string& ticket,
                         std::string& message);

// True when ticket is 32 lower-case hex digits and the ticket file held exactly those
// characters (no line end, no byte order mark). fileFound tells whether the file existed.
bool CheckTicket(std::string_view ticket, bool fileFound, std::string_view fileContent,
                 std::string& message);

}  // namespace vyr::demo
