/*
 * Runs nginx as a child process on a loopback port for a test. Start finds a free port, writes a
 * config for it, launches nginx and polls the port until a connection succeeds, with up to five
 * attempts. Only then does it set port_ and started_, so the URLs are meaningful only after a
 * Start that returned true. Stop relies on started_ and does nothing for a server that never came
 * up.
 */
#include "nginx_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace vyr::test {
namespace {

// Owns one socket.
struct Socket {
  // Negative when the system gives no socket; FreePort and Accepts test for that before use.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  Socket() = default;
  // A copy would close the same descriptor twice.
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};

// A port that was free a moment ago. nginx binds it next; a lost race is retried.
int FreePort() {
  Socket s;
  if (s.fd < 0) return 0;
  // The zeroed sin_port asks the system to pick a port; getsockname then reads back which one it
  // chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (bind(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // Still 0 if a call failed, which Start takes as a used-up attempt. The socket closes on return
  // and so releases the port for nginx.
  return port;
}

// Probes by connecting and hanging up at once; no request is sent.
bool Accepts(int port) {
  Socket s;
  if (s.fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  return connect(s.fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
}

fs::path NginxProgram() {
  for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (fs::exists(candidate)) return candidate;
  }
  // With neither file present a path is still returned, so the failure surfaces when the process
  // is started.
  return "/usr/sbin/nginx";
}

void WriteConfig(const fs::path& file, const fs::path& prefix, const fs::path& root, int port,
                 const std::string& slowRate) {
  const std::string p = prefix.string();
  const std::string r = root.string();
  // Logs, pid file and temp folders all lie under prefix, away from the system's own nginx
  // folders. Each alias swaps the location for root: with root /srv/a, /fast/b.bin and /slow/b.bin
  // both read /srv/a/b.bin. The stream closes on return, so nginx finds a complete file.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  // One process, in the foreground: the test owns it and a kill ends it whole.
  out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
      << "pid " << p << "/nginx.pid;\nerror_log " << p << "/error.log;\n"
      << "events { worker_connections 64; }\n"
      << "http {\n"
      << "  access_log " << p << "/access.log;\n"
      << "  client_body_temp_path " << p << "/tmp/body;\n"
      << "  proxy_temp_path " << p << "/tmp/proxy;\n"
      << "  fastcgi_temp_path " << p << "/tmp/fastcgi;\n"
      << "  uwsgi_temp_path " << p << "/tmp/uwsgi;\n"
      << "  scgi_temp_path " << p << "/tmp/scgi;\n"
      << "  default_type application/octet-stream;\n"
      << "  sendfile on;\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << port << ";\n"
      << "    location /fast/ { alias " << r << "/; }\n"
      << "    location /slow/ { alias " << r << "/; limit_rate " << slowRate << "; }\n"
      << "  }\n"
      << "}\n";
}

}  // namespace

bool NginxServer::Start(const fs::path& root, const fs::path& prefix, const std::string& slowRate,
                        std::string& message) {
  Stop();
  std::error_code ignored;
  // nginx creates the last folder of each temp path itself but not its parent, so tmp must exist
  // first.
  fs::create_directories(prefix / "tmp", ignored);
  for (int attempt = 0; attempt < 5; ++attempt) {
    int port = FreePort();
    if (port == 0) continue;
    const fs::path config = prefix / "nginx.conf";
    WriteConfig(config, prefix, root, port, slowRate);
    if (!process_.Start(NginxProgram(), {"-p", prefix.string(), "-c", config.string()},
                        prefix / "nginx.out", message)) {
      // No retry here: another port would not help a program that cannot be launched. The message
      // is left to process_.Start.
      return false;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends early when nginx exits, as it does when the port was taken in the meantime; otherwise
    // an attempt lasts up to five seconds.
    while (process_.Running() && std::chrono::steady_clock::now() < deadline) {
      if (Accepts(port)) {
        port_ = port;
        started_ = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ends and collects this attempt's process before process_ is used for the next one.
    process_.Signal(SIGKILL);
    process_.Wait();
  }
  message = "nginx did not start; see " + (prefix / "error.log").string();
  return false;
}

void NginxServer::Stop() {
  // Makes a second Stop, or the destructor after a Stop, harmless.
  if (!started_) return;
  process_.Signal(SIGTERM);
  process_.Wait();
  started_ = false;
}

// port_ keeps its last value after Stop. The closing slash lets a caller append a relative path
// directly.
std::string NginxServer::FastUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/fast/";
}

std::string NginxServer::SlowUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/slow/";
}

}  // namespace vyr::test
