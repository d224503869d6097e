// game-standin: plays the game's side in contention tests. It follows the
// lock protocol on PLAYER.DAT, and in each turn rewrites one of its own
// records: a counter in bytes the checker never uses goes up by one (with a
// copy beside it, so a torn record shows), and the maximum hit points go
// over every limit, so the checkers always have work.
//
//   game-standin GAME_DIR SECONDS HOLD_MS FIRST_RECORD RECORDS [SEED]
//
// It takes no OS lock and sees none, as the game: the lock files of our
// programs are taken over as stale after 0.45 s all the same.
//
// It prints how many turns it made on each record; a test compares that
// with the counters left in the file to count lost updates.
//
//   game-standin --shorten GAME_DIR AFTER_MS RECORDS
//
// waits AFTER_MS, takes the player file's lock by the same protocol (over
// a holder as stale, as the game does), cuts PLAYER.DAT to RECORDS records,
// as the game does when it purges deleted players, and unlocks; it prints
// "shortened RECORDS" and whether it had to take the lock over.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "checker/player_record.h"
#include "host/halt.h"
#include "console/line_console.h"
#include "platform/platform.h"
#include "platform/program_host.h"
#include "support/locks.h"

using namespace warden;

namespace {
constexpr int kCounterOffset = 212;
constexpr int kShadowOffset = 216;

uint32_t Get32(const uint8_t* at) { return at[0] | (at[1] << 8) | (at[2] << 16) | (uint32_t(at[3]) << 24); }
void Put32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The --shorten form.
int Shorten(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: game-standin --shorten GAME_DIR AFTER_MS RECORDS\n");
    return 2;
  }
  std::string game = argv[2];
  if (game.back() != '/') game += '/';
  int after_ms = atoi(argv[3]);
  long records = atol(argv[4]);
  SystemClock clock;
  // The game takes no OS lock and sees none: it keeps the protocol's
  // presence and 0.45 s rule alone, over our programs' locks too.
  std::unique_ptr<FileSystem> file_system = OpenFileSystem(false);
  Files files(*file_system, clock);
  LineConsole console(2, false, false);
  Platform p(files, console, clock, OwnExecutablePath());
  bool taken_over = false;
  int code = p.Run([&] {
    clock.SleepMs(after_ms);
    taken_over = p.files.FilePresent(game + "PLAYER.DAX");
    LockFile(p, game + "PLAYER.DAT", true);
    std::error_code error;
    std::filesystem::resize_file(game + "PLAYER.DAT",
                                 static_cast<uintmax_t>(records) * kPlayerRecordSize, error);
    if (error) fprintf(stderr, "game-standin: cannot shorten: %s\n", error.message().c_str());
    UnlockFile(p, game + "PLAYER.DAT");
  });
  printf("shortened %ld\ntaken over %d\n", records, taken_over ? 1 : 0);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--shorten") == 0) return Shorten(argc, argv);
  if (argc < 6) {
    fprintf(stderr, "usage: game-standin GAME_DIR SECONDS HOLD_MS FIRST_RECORD RECORDS [SEED]\n");
    return 2;
  }
  std::string game = argv[1];
  if (game.back() != '/') game += '/';
  double seconds = atof(argv[2]);
  int hold_ms = atoi(argv[3]);
  int first = atoi(argv[4]), records = atoi(argv[5]);
  std::mt19937 rng(argc > 6 ? atoi(argv[6]) : 1);
  SystemClock clock;
  // The game takes no OS lock and sees none: it keeps the protocol's
  // presence and 0.45 s rule alone, over our programs' locks too.
  std::unique_ptr<FileSystem> file_system = OpenFileSystem(false);
  Files files(*file_system, clock);
  LineConsole console(2, false, false);
  Platform p(files, console, clock, OwnExecutablePath());
  std::map<int, long> turns;
  long takeovers = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int code = p.Run([&] {
    while (std::chrono::steady_clock::now() < end) {
      int index = first + static_cast<int>(rng() % records);
      LockFile(p, game + "PLAYER.DAT", true);
      DosFile f;
      p.files.OpenRecords(f, game + "PLAYER.DAT", kPlayerRecordSize, true);
      PlayerRecord r;
      p.files.Seek(f, index);
      p.files.ReadRecord(f, r.bytes.data());
      uint32_t count = Get32(&r.bytes[kCounterOffset]);
      Put32(&r.bytes[kCounterOffset], count + 1);
      Put32(&r.bytes[kShadowOffset], count + 1);
      r.Set(kHitPoints, 30000);
      if (hold_ms) clock.SleepMs(hold_ms);
      p.files.Seek(f, index);
      p.files.WriteRecord(f, r.bytes.data());
      p.files.Close(f);
      // Our lock gone means another program took it over while we held it.
      if (!p.files.FilePresent(game + "PLAYER.DAX")) ++takeovers;
      UnlockFile(p, game + "PLAYER.DAT");
      ++turns[index];
      clock.SleepMs(static_cast<int>(rng() % 20));
    }
  });
  for (auto& [index, n] : turns) printf("turns %d %ld\n", index, n);
  printf("overrun %ld\n", takeovers);
  return code;
}
