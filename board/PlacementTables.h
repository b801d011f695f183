#pragma once
// Piece-square values by real square for placing and removing pieces: the opening and endgame
// tables with black squares already mirrored, so that a placement costs two loads instead of a
// type lookup, a mirror and two loads. Filled by initBoardTables.
#include <cstdint>

extern int32_t placementOpeningValues[13][64];
extern int32_t placementEndgameValues[13][64];
