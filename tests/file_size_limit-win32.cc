/*
 * Limits nothing; Available returns false so that tests can skip.
 */
#include "tests/file_size_limit.h"

namespace warden {

FileSizeLimit::FileSizeLimit(uint64_t) {}
FileSizeLimit::~FileSizeLimit() {}
bool FileSizeLimit::Available() { return false; }

}  // namespace warden
