// A program path and its arguments as the char* array exec and posix_spawn take.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vyr::test {

struct ArgumentVector {
  ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    texts.push_back(program.string());
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
  }
  ArgumentVector(const ArgumentVector&) = delete;
  ArgumentVector& operator=(const ArgumentVector&) = delete;

  char** data() { return pointers.data(); }

  std::vector<std::string> texts;
  std::vector<char*> pointers;  // into texts, ended by a null pointer
};

}  // namespace vyr::test
