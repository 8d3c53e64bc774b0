// Runs part of a test with the process's address space limited (as
// `ulimit -v` does) to what it uses now plus some headroom; the limit is
// lifted again when the object goes.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

#include <gtest/gtest.h>

// AddressSanitizer maps terabytes of shadow memory up front, so no limit on
// the address space can hold beside it.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SPACE_LIMIT_POSSIBLE 0
#else
#define ADDRESS_SPACE_LIMIT_POSSIBLE 1
#endif

#define SKIP_WITHOUT_ADDRESS_SPACE_LIMIT()                                        \
  do {                                                                            \
    if (!ADDRESS_SPACE_LIMIT_POSSIBLE)                                            \
      GTEST_SKIP() << "no address-space limit under AddressSanitizer";           \
  } while (0)

class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(std::size_t headroomBytes) {
    getrlimit(RLIMIT_AS, &saved_);
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlimit tight = saved_;
    tight.rlim_cur = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroomBytes;
    active_ = pages != 0 && setrlimit(RLIMIT_AS, &tight) == 0;
  }
  ~AddressSpaceLimit() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
  }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};
