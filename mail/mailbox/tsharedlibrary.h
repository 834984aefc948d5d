// A mail library found by name, kept while any mailbox of its kind holds
// it and let go with the last.
#pragma once

#include <memory>
#include <string_view>

template <class Calls>
class TSharedLibrary {
 public:
  using Finder = std::shared_ptr<Calls> (*)(std::string_view name);
  // One holder more: 0, or 2 (and no holder) when it cannot be had.
  int load(Finder find, std::string_view name) {
    if (users_++ > 0) return 0;
    calls_ = find(name);
    if (calls_) return 0;
    users_ = 0;
    return 2;
  }
  void free() {
    if (--users_ > 0) return;
    users_ = 0;
    calls_.reset();
  }
  int users() const { return users_; }
  bool loaded() const { return calls_ != nullptr; }
  Calls& calls() { return *calls_; }

 private:
  std::shared_ptr<Calls> calls_;
  int users_ = 0;
};
