// The board grid and the timed generate/make/unmake workload of the "test" command.
#include <string>

#include "board/Board.h"
#include "core/Clock.h"
#include "core/Output.h"

namespace {

// Each board row is 2 characters of label plus 8 cells of 4, which is the 34 of this rule.
const std::string separator(34, '_');

}  // namespace

// Ranks run from 7 down to 0 so that the eighth rank is printed on top; the first cell drawn is
// square 7 * 8 + 0 = 56, which is a8.
void Board::print(const std::string& prefix) const {
    writeLine(prefix + separator);
    for (int32_t rank = 7; rank >= 0; --rank) {
        std::string line = prefix + static_cast<char>('1' + rank) + "|";
        for (int32_t file = 0; file < 8; ++file) {
            const Square square = rank * 8 + file;
            const Piece piece = squarePieces[square];
            // The two representations must agree for a piece to show.
            const bool shown =
                piece >= 0 && piece < EMPTY && (pieceBitboards[piece] >> square & 1) != 0;
            line += ' ';
            line += shown ? pieceLetters[piece] : ' ';
            line += " |";
        }
        writeLine(line);
        writeLine(prefix + separator);
    }
    writeLine(prefix + "    a   b   c   d   e   f   g   h ");
}

int64_t Board::currentTimeMs() { return monotonicMillis(); }

// Repeats the same generate, make and unmake round on the current position. The incremental key is
// printed beside one computed from scratch, so a make/unmake pair that fails to restore the key
// shows up as two different numbers.
void Board::runSelfTest(int64_t passes) {
    print();
    const int64_t start = currentTimeMs();
    const Color side = sideToMove;
    int64_t made = 0;
    for (int64_t pass = 0; pass < passes; ++pass) {
        MoveList list;
        // This fill is inside the timed loop, so its cost is part of the reported time.
        for (int32_t slot = 0; slot < MAX_MOVES; ++slot) list.moves[slot] = emptyMove;
        list.clear();
        MoveIterator iterator(&list);
        addAllMoves(iterator, side);
        for (uint64_t i = 0; i < list.size; ++i) {
            ++made;
            const Move move = list.moves[i];
            UndoRecord undo;
            // The record filled here is all that unmakeMove receives, and the next move of the
            // list relies on the position being back.
            makeMove(move, undo);
            unmakeMove(undo);
        }
    }
    const int64_t elapsed = currentTimeMs() - start;
    writeLine("sideToMove:  " + std::to_string(side));
    writeLine("Key inc:     " + std::to_string(key));
    writeLine("Key gen:     " + std::to_string(computeHashKey()));
    writeLine("Time:        " + std::to_string(elapsed));
    writeLine("Perft:       " + std::to_string(made));
    writeLine("MoveCounter: " + std::to_string(moveCounter));
    // Whole seconds only: 2500 ms counts as 2. A run under one second gives 0, and the plain move
    // count is then printed instead of dividing by zero.
    const int64_t seconds = (currentTimeMs() - start) / 1000;
    writeLine("NPS:         " + std::to_string(seconds == 0 ? made : made / seconds));
}
