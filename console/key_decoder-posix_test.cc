// The key decoder on the bytes of a descriptor: a pipe.
#include "console/key_decoder.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace warden {
namespace {

TEST(KeyDecoderTest, ReadsAFileDescriptor) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string bytes = "\033[15~q";
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fds[1]);
  FdByteSource source(fds[0]);
  KeyDecoder decoder(source);
  EXPECT_EQ(decoder.ReadKey(), 0);
  EXPECT_EQ(decoder.ReadKey(), 63);
  EXPECT_EQ(decoder.ReadKey(), 'q');
  EXPECT_EQ(decoder.ReadKey(), ByteSource::kEnd);
  EXPECT_EQ(decoder.ReadKey(), ByteSource::kEnd);
  close(fds[0]);
}

}  // namespace
}  // namespace warden
