#pragma once
// Static evaluation from the side to move's view, and the static exchange evaluation.
#include <cstdint>
#include <vector>

#include "board/Board.h"

extern Bitboard passedPawnMasks[3][64];
extern Bitboard pawnSupportMasks[3][64];
extern Bitboard pawnFrontSpans[3][64];

// What the pawn structure alone decides, for one pair of pawn sets: every term that reads no
// other piece, and the passed pawns whose bonus the rest of the board still shapes.
struct alignas(64) PawnCacheEntry {
    Bitboard pawns[2];    // the key: white and black pawns, compared whole
    Bitboard passers[2];  // passed pawns that earn a bonus (not the rear one of a doubled pair)
    Bitboard supportedPassers[2];
    int32_t structure[2];  // doubled, isolated, supported and backward terms
};

class Evaluator {
public:
    Evaluator();
    virtual ~Evaluator() {}

    int32_t evaluate(const Board& board, int32_t alpha, int32_t beta) const;
    int32_t bishopPairBonus(const Board& board, Color color) const;
    int32_t evaluatePawns(const Board& board, Color color) const;
    int32_t evaluateMobility(const Board& board, Color color, int32_t& kingAttack) const;
    int32_t evaluateExchange(const Board& board, const Move& move) const;

private:
    const PawnCacheEntry& pawnCacheEntry(Bitboard whitePawns, Bitboard blackPawns) const;
    int32_t pawnScore(const Board& board, const PawnCacheEntry& entry, Color color) const;

    // Pawn structures repeat across most nodes of a search, and their analysis is the costlier
    // half of the evaluation. Entries hold their own key, so a slot taken by another structure
    // is only a miss; a zeroed entry is the true one for boards without pawns.
    mutable std::vector<PawnCacheEntry> pawnCache;
};
