// One owner for one COM reference: released when replaced or destroyed.
#pragma once

#include <utility>

namespace vyr::patcher {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes a new reference to p (AddRef); Attach adopts one without it.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(const ComPtr& other) {
    if (this != &other) ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) ComPtr(std::move(other)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void Reset() {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  // Adopts a reference the caller already holds.
  void Attach(T* p) {
    Reset();
    p_ = p;
  }
  // For out-parameters: releases what was held, then lends the slot.
  T** ReleaseAndGetAddressOf() {
    Reset();
    return &p_;
  }
  // QueryInterface into another holder; false when the object lacks the interface.
  template <typename U>
  bool As(ComPtr<U>& out) const {
    out.Reset();
    return p_ && SUCCEEDED(p_->QueryInterface(__uuidof(U), reinterpret_cast<void**>(out.ReleaseAndGetAddressOf())));
  }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace vyr::patcher
