#include <windows.h>

#include <shellapi.h>

#include <memory>

#include "tools/vyr-publish/arguments.h"
#include "platform/utf.h"

namespace vyr::publish {
namespace {

struct LocalFreeArguments {
  void operator()(LPWSTR* arguments) const { LocalFree(arguments); }
};

}  // namespace

// argv holds the arguments in the ANSI code page, which cannot spell every file name:
// the UTF-16 command line can.
std::vector<std::string> CommandArguments(int, char**) {
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreeArguments> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> out;
  for (int i = 1; arguments && i < count; ++i) {
    out.push_back(patcher::ToUtf8(reinterpret_cast<const char16_t*>(arguments.get()[i])));
  }
  return out;
}

}  // namespace vyr::publish
