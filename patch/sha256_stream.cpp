// What Sha256Stream does the same way on every backend: ownership and the one-shot hash.
// The backend files create, feed, finish and release the hash object.
#include "patch/crypto.h"

namespace vyr::patch {

Sha256Stream::~Sha256Stream() { Release(); }

Sha256Stream::Sha256Stream(Sha256Stream&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }

Sha256Stream& Sha256Stream::operator=(Sha256Stream&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = other.state_;
    other.state_ = nullptr;
  }
  return *this;
}

bool Sha256(const void* data, std::size_t length, Sha256Digest& digest) {
  Sha256Stream stream;
  return stream.Update(data, length) && stream.Finish(digest);
}

}  // namespace vyr::patch
