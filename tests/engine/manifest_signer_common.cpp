#include <fstream>
#include <sstream>
#include <string>

#include "manifest_signer.h"
#include "test_env.h"

namespace vyr::test {

namespace {

std::string DecodeBase64(const std::string& text) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    std::size_t v = kAlphabet.find(c);
    if (v == std::string::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

}  // namespace

bool ReadDevelopmentKey(std::string& scalar, std::string& point, std::string& error) {
  std::ifstream in(EnvPath("VYR_TEST_PRIVATE_KEY"));
  if (!in) {
    error = "cannot read VYR_TEST_PRIVATE_KEY";
    return false;
  }
  std::string line, base64;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("-----BEGIN EC PRIVATE KEY", 0) == 0) inside = true;
    else if (line.rfind("-----END", 0) == 0) inside = false;
    else if (inside) base64 += line;
  }
  std::string der = DecodeBase64(base64);
  // SEC1: SEQUENCE { INTEGER 1, OCTET STRING d, [0] curve, [1] BIT STRING 04 X Y }.
  std::size_t d = der.find(std::string("\x02\x01\x01\x04\x20", 5));
  std::size_t q = der.find(std::string("\x03\x42\x00\x04", 4));
  if (d == std::string::npos || q == std::string::npos || q + 4 + 64 > der.size()) {
    error = "VYR_TEST_PRIVATE_KEY is not a P-256 SEC1 key";
    return false;
  }
  scalar = der.substr(d + 5, 32);
  point = der.substr(q + 4, 64);
  return true;
}

}  // namespace vyr::test
