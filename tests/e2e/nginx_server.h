// nginx on 127.0.0.1 serving one folder twice: at /fast/ at full speed and at /slow/
// throttled, so that a test has time to interrupt a client mid-transfer.
#pragma once

#include <filesystem>
#include <string>

#include "child_process.h"

namespace vyr::test {

class NginxServer {
 public:
  // Serves root from a fresh prefix folder; slowRate is nginx's limit_rate ("256k"). nginx
  // lets the first second's worth of each response through at full speed.
  bool Start(const std::filesystem::path& root, const std::filesystem::path& prefix,
             const std::string& slowRate, std::string& message);
  // Stops the server (also done when the object goes).
  void Stop();
  ~NginxServer() { Stop(); }

  int Port() const { return port_; }
  // "http://127.0.0.1:PORT/fast/" and the throttled ".../slow/".
  std::string FastUrl() const;
  std::string SlowUrl() const;

 private:
  ChildProcess process_;
  int port_ = 0;
  bool started_ = false;
};

}  // namespace vyr::test
