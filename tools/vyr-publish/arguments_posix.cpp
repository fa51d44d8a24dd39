#include "tools/vyr-publish/arguments.h"

namespace vyr::publish {

// The bytes of a file name are its name here; they pass through unchanged.
std::vector<std::string> CommandArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace vyr::publish
