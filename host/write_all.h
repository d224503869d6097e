// Writing a whole buffer to a descriptor, as every output of the programs
// needs: write(2) may take part of it, or be interrupted by a signal.
#ifndef STATWARDEN_HOST_WRITE_ALL_H_
#define STATWARDEN_HOST_WRITE_ALL_H_

#include <string_view>

namespace warden {

// Writes all of bytes to fd, carrying on after a short or interrupted
// write and waiting (poll) while a non-blocking descriptor is full.
// Returns 0 when everything went out, else the errno of the write that
// failed (EIO for one that took nothing). Uses only write(2) and poll(2)
// and leaves errno alone, so a signal handler may call it.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes);

}  // namespace warden

#endif
