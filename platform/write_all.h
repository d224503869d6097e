// Writing a whole buffer to a descriptor, as every output of the programs
// needs: write(2) may take part of it, or be interrupted by a signal.
#ifndef STATWARDEN_PLATFORM_WRITE_ALL_H_
#define STATWARDEN_PLATFORM_WRITE_ALL_H_

#include <string_view>

namespace warden {

// Writes all of bytes to fd, carrying on after a short or interrupted
// write and waiting (poll) while a non-blocking descriptor is full. False
// when the descriptor fails or takes nothing; errno then tells why. Uses
// only write(2) and poll(2), so a signal handler may call it.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

}  // namespace warden

#endif
