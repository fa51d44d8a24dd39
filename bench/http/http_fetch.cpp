// vyr_http_fetch URL FILE: downloads URL into FILE with HttpClient, as the updater does.
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "net/http_client.h"

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vyr_http_fetch URL FILE\n");
    return 2;
  }
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(argv[2], "wb"));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  std::string url8 = argv[1];
  // Widens byte by byte, which keeps an ASCII URL unchanged.
  std::u16string url(url8.begin(), url8.end());
  std::atomic<bool> cancel{false};
  vyr::patcher::HttpClient client;
  uint64_t total = 0;
  vyr::patcher::HttpResult result =
      client.Get(url, 0,
                 [&](const char* data, uint64_t size) {
                   // Counted before the write, so after a short write the total is more than the
                   // file holds; it is printed only when everything succeeded.
                   total += size;
                   return std::fwrite(data, 1, size, out.get()) == size;
                 },
                 cancel);
  // The flush brings out write errors still waiting in the stdio buffer, such as a full disk.
  // Later they would be lost, since FileCloser drops the result of fclose.
  if (!result.ok || std::fflush(out.get()) != 0) {
    std::string error(result.error.begin(), result.error.end());
    std::fprintf(stderr, "failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("%llu bytes\n", static_cast<unsigned long long>(total));
  return 0;
}
