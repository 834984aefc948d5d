// Caps the process's address space a little above what it uses now, for
// the life of the guard: large allocations (a password digest's working
// memory) then fail as on a machine out of memory.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(rlim_t headroom = 16u << 20) {
    getrlimit(RLIMIT_AS, &old_);
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    rlimit capped = old_;
    capped.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + headroom;
    if (old_.rlim_max != RLIM_INFINITY && capped.rlim_cur > old_.rlim_max) capped.rlim_cur = old_.rlim_max;
    setrlimit(RLIMIT_AS, &capped);
  }
  ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &old_); }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

 private:
  rlimit old_{};
};
