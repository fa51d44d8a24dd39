// Runs a program to its end and returns its exit code, on Linux and under Wine alike.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vyr::test {

// The exit code of program started with arguments in folder, or -1 when it could not
// be started. Output goes where this program's output goes.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& folder);

}  // namespace vyr::test
