// VCallback: a client object with one of its member functions, the way
// menus, accelerators and timers call back into the program. Either part
// may be null; a null callback does nothing when run.
#pragma once

#include <functional>
#include <type_traits>

class VCallback {
 public:
  VCallback() = default;
  template <typename C, typename B, typename R>
  VCallback(C* client, R (B::*method)()) {
    static_assert(std::is_base_of_v<B, C>, "the method must be the client's");
    if (client && method) {
      client_ = client;
      call_ = [client, method] { (client->*method)(); };
    }
  }
  // A free action, for callers that are not objects of the program.
  explicit VCallback(std::function<void()> action) : call_(std::move(action)) {}
  // A free action on behalf of the client, which can drop it by its name.
  VCallback(const void* client, std::function<void()> action) : client_(client), call_(std::move(action)) {}

  bool isNull() const { return !call_; }
  const void* client() const { return client_; }
  void operator()() const {
    if (call_) call_();
  }

 private:
  const void* client_ = nullptr;
  std::function<void()> call_;
};
