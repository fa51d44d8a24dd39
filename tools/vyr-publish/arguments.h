// The command line's arguments as UTF-8, whatever code page the system runs in.
#pragma once

#include <string>
#include <vector>

namespace vyr::publish {

// The arguments after the program name.
std::vector<std::string> CommandArguments(int argc, char** argv);

}  // namespace vyr::publish
