// A small program for the engine tests: a launcher that is running ("sleep SECONDS"), or
// another process that holds a file open without letting it be replaced
// ("hold PATH SECONDS"; it creates PATH.held once the file is open).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
    return 0;
  }
  if (mode == "hold" && argc > 3) {
#ifdef _WIN32
    HANDLE file = CreateFileA(argv[2], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 3;
#else
    FILE* file = std::fopen(argv[2], "rb");
    if (!file) return 3;
#endif
    std::FILE* mark = std::fopen((std::string(argv[2]) + ".held").c_str(), "wb");
    if (mark) std::fclose(mark);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[3])));
#ifdef _WIN32
    CloseHandle(file);
#else
    std::fclose(file);
#endif
    return 0;
  }
  return 2;
}
