// SEC1 and PKCS#8 forms of a P-256 private key: just enough DER to read and write them.
#include <cstring>
#include <vector>

#include "tools/vyr-publish/key_pair.h"

namespace vyr::publish {
namespace {

// 1.2.840.10045.3.1.7 (prime256v1) and 1.2.840.10045.2.1 (id-ecPublicKey), DER contents.
constexpr std::uint8_t kCurveOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
constexpr std::uint8_t kEcKeyOid[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  const char* at = std::strchr(kBase64, c);
  return (c != '\0' && at) ? static_cast<int>(at - kBase64) : -1;
}

bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out) {
  std::uint32_t bits = 0;
  int bit_count = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    int value = Base64Value(c);
    if (value < 0 || padding > 0) return false;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> bit_count));
    }
  }
  return padding <= 2;
}

std::string EncodeBase64Lines(const std::vector<std::uint8_t>& data) {
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < data.size(); i += 3) {
    std::uint32_t chunk = static_cast<std::uint32_t>(data[i]) << 16;
    if (i + 1 < data.size()) chunk |= static_cast<std::uint32_t>(data[i + 1]) << 8;
    if (i + 2 < data.size()) chunk |= data[i + 2];
    out += kBase64[chunk >> 18 & 63];
    out += kBase64[chunk >> 12 & 63];
    out += i + 1 < data.size() ? kBase64[chunk >> 6 & 63] : '=';
    out += i + 2 < data.size() ? kBase64[chunk & 63] : '=';
    column += 4;
    if (column == 64) {
      out += '\n';
      column = 0;
    }
  }
  if (column) out += '\n';
  return out;
}

// One DER element read from the front of a byte range.
struct DerReader {
  const std::uint8_t* at;
  const std::uint8_t* end;

  bool empty() const { return at == end; }
  std::uint8_t PeekTag() const { return empty() ? 0 : *at; }

  bool Read(std::uint8_t tag, DerReader& content) {
    if (end - at < 2 || at[0] != tag) return false;
    std::size_t length = at[1];
    const std::uint8_t* body = at + 2;
    if (length & 0x80) {
      std::size_t count = length & 0x7F;
      if (count == 0 || count > 2 || static_cast<std::size_t>(end - body) < count) return false;
      length = 0;
      for (std::size_t i = 0; i < count; ++i) length = length << 8 | *body++;
    }
    if (static_cast<std::size_t>(end - body) < length) return false;
    content = DerReader{body, body + length};
    at = body + length;
    return true;
  }

  bool Is(const std::uint8_t* bytes, std::size_t length) const {
    return static_cast<std::size_t>(end - at) == length && std::memcmp(at, bytes, length) == 0;
  }
};

constexpr std::uint8_t kSequence = 0x30, kInteger = 0x02, kOctets = 0x04, kBits = 0x03,
                       kOid = 0x06, kParams = 0xA0, kPublic = 0xA1;

bool ReadSmallInteger(DerReader& reader, std::uint8_t expected) {
  DerReader value;
  return reader.Read(kInteger, value) && value.Is(&expected, 1);
}

// ECPrivateKey (RFC 5915): version 1, the secret, optional curve, optional public point.
bool ReadEcPrivateKey(DerReader outer, KeyPair& pair, std::string& error) {
  DerReader key, secret;
  if (!outer.Read(kSequence, key) || !ReadSmallInteger(key, 1) || !key.Read(kOctets, secret) ||
      secret.end - secret.at > 32 || secret.empty()) {
    error = "not an EC private key";
    return false;
  }
  pair.secret.fill(0);
  std::memcpy(pair.secret.data() + 32 - (secret.end - secret.at), secret.at,
              static_cast<std::size_t>(secret.end - secret.at));
  if (key.PeekTag() == kParams) {
    DerReader params, oid;
    if (!key.Read(kParams, params) || !params.Read(kOid, oid) || !oid.Is(kCurveOid, sizeof kCurveOid)) {
      error = "the key is not on the P-256 curve";
      return false;
    }
  }
  DerReader wrapper, bits;
  if (key.PeekTag() != kPublic || !key.Read(kPublic, wrapper) || !wrapper.Read(kBits, bits) ||
      bits.end - bits.at != 66 || bits.at[0] != 0 || bits.at[1] != 0x04) {
    error = "the key file does not hold the public point";
    return false;
  }
  std::memcpy(pair.point.data(), bits.at + 2, 64);
  return true;
}

// PrivateKeyInfo (PKCS#8): version 0, id-ecPublicKey with prime256v1, ECPrivateKey inside.
bool ReadPkcs8(DerReader outer, KeyPair& pair, std::string& error) {
  DerReader info, algorithm, oid, curve, inner;
  if (!outer.Read(kSequence, info) || !ReadSmallInteger(info, 0) || !info.Read(kSequence, algorithm) ||
      !algorithm.Read(kOid, oid) || !oid.Is(kEcKeyOid, sizeof kEcKeyOid)) {
    error = "not an EC private key";
    return false;
  }
  if (!algorithm.Read(kOid, curve) || !curve.Is(kCurveOid, sizeof kCurveOid)) {
    error = "the key is not on the P-256 curve";
    return false;
  }
  if (!info.Read(kOctets, inner)) {
    error = "not an EC private key";
    return false;
  }
  return ReadEcPrivateKey(inner, pair, error);
}

// The base64 body between "-----BEGIN label-----" and "-----END label-----".
bool FindPemBlock(std::string_view pem, std::string_view label, std::string_view& body) {
  const std::string begin = "-----BEGIN " + std::string(label) + "-----";
  const std::string end = "-----END " + std::string(label) + "-----";
  std::size_t start = pem.find(begin);
  if (start == std::string_view::npos) return false;
  start += begin.size();
  std::size_t stop = pem.find(end, start);
  if (stop == std::string_view::npos) return false;
  body = pem.substr(start, stop - start);
  return true;
}

void AppendDer(std::vector<std::uint8_t>& out, std::uint8_t tag, const std::vector<std::uint8_t>& content) {
  out.push_back(tag);
  out.push_back(static_cast<std::uint8_t>(content.size()));  // every part here is under 128 bytes
  out.insert(out.end(), content.begin(), content.end());
}

}  // namespace

void WipeBytes(void* data, std::size_t length) {
  volatile auto* bytes = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = 0;
}

KeyPair::~KeyPair() { WipeBytes(secret.data(), secret.size()); }

PublicBlob MakePublicBlob(const KeyPair& pair) {
  PublicBlob blob{'E', 'C', 'S', '1', 32, 0, 0, 0};
  std::memcpy(blob.data() + 8, pair.point.data(), pair.point.size());
  return blob;
}

std::string EncodePrivateKeyPem(const KeyPair& pair) {
  std::vector<std::uint8_t> oid, params, bits, wrapped, body, der;
  AppendDer(oid, kOid, std::vector<std::uint8_t>(kCurveOid, kCurveOid + sizeof kCurveOid));
  AppendDer(params, kParams, oid);
  bits = {0x00, 0x04};
  bits.insert(bits.end(), pair.point.begin(), pair.point.end());
  AppendDer(wrapped, kPublic, [&] {
    std::vector<std::uint8_t> bit_string;
    AppendDer(bit_string, kBits, bits);
    return bit_string;
  }());
  body = {kInteger, 1, 1};
  AppendDer(body, kOctets, std::vector<std::uint8_t>(pair.secret.begin(), pair.secret.end()));
  body.insert(body.end(), params.begin(), params.end());
  body.insert(body.end(), wrapped.begin(), wrapped.end());
  AppendDer(der, kSequence, body);
  std::string pem = "-----BEGIN EC PRIVATE KEY-----\n" + EncodeBase64Lines(der) +
                    "-----END EC PRIVATE KEY-----\n";
  WipeBytes(body.data(), body.size());
  WipeBytes(der.data(), der.size());
  return pem;
}

bool DecodePrivateKeyPem(std::string_view pem, KeyPair& pair, std::string& error) {
  std::string_view body;
  bool pkcs8 = false;
  if (FindPemBlock(pem, "ENCRYPTED PRIVATE KEY", body)) {
    error = "encrypted private keys are not supported; decrypt it with openssl pkey first";
    return false;
  }
  if (!FindPemBlock(pem, "EC PRIVATE KEY", body)) {
    if (!FindPemBlock(pem, "PRIVATE KEY", body)) {
      error = "no \"EC PRIVATE KEY\" or \"PRIVATE KEY\" PEM block";
      return false;
    }
    pkcs8 = true;
  }
  if (body.find("Proc-Type:") != std::string_view::npos) {
    error = "encrypted private keys are not supported; decrypt it with openssl ec first";
    return false;
  }
  std::vector<std::uint8_t> der;
  if (!DecodeBase64(body, der)) {
    error = "the PEM block is not valid base64";
    return false;
  }
  DerReader reader{der.data(), der.data() + der.size()};
  bool ok = pkcs8 ? ReadPkcs8(reader, pair, error) : ReadEcPrivateKey(reader, pair, error);
  WipeBytes(der.data(), der.size());
  return ok;
}

}  // namespace vyr::publish
