#include "tools/common/write_all.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tools {

bool WriteAll(int descriptor, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Windows takes an unsigned count: a gigabyte at a time suits both.
    const auto wrote =
        ::write(descriptor, bytes.data() + done,
                static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30)));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return false;
    if (wrote == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace tools
