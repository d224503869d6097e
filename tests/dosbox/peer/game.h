/* The game's own pattern, many times over, for the multi-node test. */
#ifndef PEER_GAME_H
#define PEER_GAME_H

#include <stdint.h>

/* COUNT turns of node NODE (0-9) on C:\PLAYER.DAT and C:\MAILn.DAT, as a
   game node plays: take PLAYER.DAX, read the node's record (record NODE),
   raise strength and maximum hit points, stamp the turn, write it back;
   add one to the counter of the shared record (record 3); let go. Then
   take MAILn.DAX, read the whole mail file by DOS text reading, append
   "node N turn T" CR LF and a Ctrl-Z, let go. No rescan: the game has
   none. With CLOCK_READS above 0 a lock is taken by a presence test, that
   many reads of DOS's clock, and a create that truncates, as a program for
   real DOS takes it (a wider window than DOSBox's create-new). One report
   line at the end gives the counts (see game.c). */
void PlayGame(int node, int32_t count, int32_t clock_reads);

#endif
