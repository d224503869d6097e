// operator new and delete replaced by ones that count the allocations, for
// the benchmark's statwrd-counting (statwrd itself with this file linked
// in): at exit the count goes to the file that WARDEN_ALLOCATIONS names.
// The benchmark tells the walk's allocations per record and per violation
// from runs of different sizes.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::atomic<unsigned long> allocations{0};

void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void Report() {
  const char* name = std::getenv("WARDEN_ALLOCATIONS");
  if (!name) return;
  if (FILE* f = std::fopen(name, "w")) {
    std::fprintf(f, "%lu\n", allocations.load());
    std::fclose(f);
  }
}

const int registered = std::atexit(Report);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
