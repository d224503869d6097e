/* The records the game and the two programs share, as the game's code
   sees them: little-endian fields at fixed offsets. */
#ifndef PEER_LAYOUT_H
#define PEER_LAYOUT_H

#include <stdint.h>

/* One player of PLAYER.DAT: 236 bytes, record n at byte 236 * n. */
typedef struct {
  uint8_t name[21];        /* counted, at most 20 characters */
  uint8_t second_name[51]; /* counted, at most 50 characters */
  int16_t hit_points;      /* 72 */
  uint8_t unnamed_74[4];
  int16_t hit_points_max; /* 78 */
  uint8_t unnamed_80[25];
  int16_t forest_fights; /* 105 */
  int16_t user_fights;   /* 107 */
  uint8_t unnamed_109[8];
  int16_t defense;  /* 117 */
  int16_t strength; /* 119 */
  int16_t charm;    /* 121 */
  uint8_t unnamed_123[4];
  int16_t level; /* 127 */
  uint8_t unnamed_129[41];
  uint8_t on_now; /* 170 */
  uint8_t unnamed_171[39];
  int16_t kids; /* 210 */
  uint8_t unnamed_212[24];
} __attribute__((packed)) PlayerRecord;

_Static_assert(sizeof(PlayerRecord) == 236, "a player record is 236 bytes");
_Static_assert(__builtin_offsetof(PlayerRecord, level) == 127, "Level at 127");
_Static_assert(__builtin_offsetof(PlayerRecord, on_now) == 170, "OnNow at 170");
_Static_assert(__builtin_offsetof(PlayerRecord, kids) == 210, "Kids at 210");

typedef uint8_t CountedString[256]; /* length byte, up to 255 characters */

/* Maxima of one level, in this order. */
typedef struct {
  int16_t hit_points, kids, charm, defense, strength, forest_fights, user_fights;
} __attribute__((packed)) LevelLimits;

/* The one record of STATWRD.DAT: 4796 bytes. */
typedef struct {
  CountedString game_dir;    /* 0 */
  CountedString log_path;    /* 256 */
  CountedString program_dir; /* 512 */
  uint8_t checks[7];         /* 768: hit points, strength, defense, charm, kids, forest, user */
  uint8_t log_enabled;       /* 775 */
  int16_t news_threshold;    /* 776 */
  CountedString news[3];     /* 778 */
  uint8_t reserved[516];     /* 1546 */
  CountedString exempt[10];  /* 2062 */
  LevelLimits levels[12];    /* 4622 */
  uint16_t last_run_year;    /* 4790 */
  uint16_t last_run_month;
  uint16_t last_run_day;
} __attribute__((packed)) SettingsRecord;

_Static_assert(sizeof(SettingsRecord) == 4796, "the settings record is 4796 bytes");
_Static_assert(__builtin_offsetof(SettingsRecord, exempt) == 2062, "ExemptPlayers at 2062");
_Static_assert(__builtin_offsetof(SettingsRecord, levels) == 4622, "LevelTable at 4622");

#endif
