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
   none. One report line at the end gives the counts (see game.c). */
void PlayGame(int node, int32_t count);

#endif
