// One run of a program for the benchmark: its wall time, peak memory and
// CPU time (user + system) to the microsecond, from one fork, exec and
// wait4, so that both programs pay the same start and end costs. The child
// is forked from this small program, so the peak it inherits before its
// exec is below either program's own.
//
//   timed-run OUTPUT PROGRAM [ARG...]
//     PROGRAM's standard output and error go to OUTPUT; prints
//     "WALL_SECONDS PEAK_RSS_KB CPU_SECONDS" and exits with its exit code.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: timed-run OUTPUT PROGRAM [ARG...]\n");
    return 2;
  }
  int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return 2;
  double start = Now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(out, 2);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 2;
  double wall = Now() - start;
  std::printf("%.6f %ld %.6f\n", wall, usage.ru_maxrss,
              Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
