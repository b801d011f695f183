// Sessions of bad input against the real program, the way a broken or hostile GUI might talk
// to it, one session per family of lines: broken FENs, impossible positions, illegal and endless
// move lists, absurd numbers for "go", "setoption" and "perft", huge lines and stray bytes.
// After every bad line the engine must answer "isready", must have said exactly what its reply
// rules say (one "info string" line for each refusal), and its position must be exactly the one
// it should be, checked by "perft 2". No crash, no hang, no sanitizer report, exit status 0 at
// the end of each session.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/EngineProcess.h"
#include "support/SessionScript.h"
#include "support/TestPositions.h"
#include "support/UciSession.h"

namespace {

// Covers standard output only. The position and standard error are checked separately after every
// line, whatever its kind of reply.
enum class Reply {
    Silent,           // nothing before "readyok"
    Refusal,          // exactly one "info string " line
    Unknown,          // the "Unknown command(" echo of the line
    Answer,           // one search answer, unprompted
    AnswerWhenEnded,  // a search that runs until the end line after it
    Perft,            // a perft report with the given count
};

// One bad input and all that is expected of it: the reply, the perft 2 count that identifies the
// position afterwards, and whether standard error gets a message. The helpers below fill the first
// four members by position and leave the rest at their defaults, so a new member belongs at the
// end with a default of its own.
struct BadLine {
    std::string name;
    std::string bytes;  // sent as they are, newline included
    Reply reply;
    int64_t perft2;     // perft 2 of the position afterwards
    int64_t count = 0;  // Perft: the count reported
    // Perft: with the "Node count: " and "Time: " lines (a depth of 1 or more)
    bool countsMoves = false;
    std::string end = "stop";   // AnswerWhenEnded: the line that ends the search
    bool tableFailure = false;  // the allocation failure message goes to standard error
};

// Only the board part of the FENs. Cases attach their own side, castling, en passant and counter
// fields, so that just the field under test is wrong.
const std::string KIWIPETE_PLACEMENT = placementOf(KIWIPETE_FEN);
const std::string START_PLACEMENT = placementOf(START_FEN);
const std::string PROMOTION_FEN = "8/4P1k1/8/8/8/8/5K2/8 w - - 0 1";
// Every case starts from this position, so a refused command that changed it would show.
const std::string BASELINE = std::string("position fen ") + KIWIPETE_FEN;
constexpr int64_t KIWIPETE = 2039;  // perft 2 of the baseline
// Twenty moves for White with twenty replies to each.
constexpr int64_t START = 400;      // perft 2 of the start position
constexpr int64_t AFTER_E4 = 600;   // perft 2 after 1. e4
constexpr int64_t AFTER_E4_E5 = 835;
// Eight king moves with seven replies each make 56; promoting to queen, rook, bishop and knight
// leaves Black 3, 5, 6 and 7 replies, 21 more. After a rook promotion that was really played the
// count is 110, so it shows whether the move was made.
constexpr int64_t PROMOTION = 77;  // perft 2 of PROMOTION_FEN

// Built from a count and a char, because a std::string made from the literal "\0" would be empty.
// Joined with +, it keeps the NUL inside the line that is sent.
std::string nul() { return std::string(1, '\0'); }

// The knights go out and back 300 times: 1200 legal plies, past the 1024 of the key history.
std::string knightShuffle() {
    std::string moves;
    // Four plies bring both knights home, so after 300 rounds the board is the start position
    // again with White to move, and perft 2 must be 400. Each move ends in a blank, so that the
    // rounds join up.
    for (int32_t i = 0; i < 300; ++i) moves += "g1f3 g8f6 f3g1 f6g8 ";
    return moves;
}

// The line with runs of blanks made one, as the engine echoes it.
std::string collapsed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // A blank is dropped only when the output already ends in one, so leading and trailing
        // runs shrink to a single blank and do not vanish: five blanks give one. Tabs, carriage
        // returns and NULs are copied.
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// Adds the newline, so callers give the bare line. Silence alone would not show that a command was
// carried out; perft2 says which position it should have left.
BadLine silent(const std::string& name, const std::string& line, int64_t perft2) {
    return {name, line + "\n", Reply::Silent, perft2};
}
// perft2 is passed in because a refusal need not mean that nothing changed: "e2e4 e7e5 e1e3" is
// refused at its third move and leaves the first two played, hence 835 and not 400.
BadLine refused(const std::string& name, const std::string& line, int64_t perft2) {
    return {name, line + "\n", Reply::Refusal, perft2};
}
// A refused FEN leaves the baseline in place, so the count is fixed at 2039.
BadLine refusedFen(const std::string& name, const std::string& fen) {
    return refused(name, "position fen " + fen, KIWIPETE);
}
// The count shows whether a field was kept or dropped. Kings and rooks at home give 568 with
// "KQkq" and 482 with "XYZ", and 482 is also what the same board gives with "-" in the move list
// cases.
BadLine acceptedFen(const std::string& name, const std::string& fen, int64_t perft2) {
    return silent(name, "position fen " + fen, perft2);
}
// The position must stay at the baseline. The expected echo is not stored here; checkReply works
// it out from the bytes.
BadLine unknown(const std::string& name, const std::string& line) {
    return {name, line + "\n", Reply::Unknown, KIWIPETE};
}
// The text may hold several commands joined by newlines, such as a "position" and the "go" that
// searches it; only the last newline is added here. Just one of them may start a search, since one
// answer is read. The search must leave the position as it was, which is what perft2 checks.
BadLine answer(const std::string& name, const std::string& lines, int64_t perft2 = KIWIPETE) {
    return {name, lines + "\n", Reply::Answer, perft2};
}
// For searches that would run on without end or for far too long. They are ended by "stop", except
// for "go ponder", which is ended by "ponderhit".
BadLine answerWhenEnded(const std::string& name, const std::string& line,
                        const std::string& end = "stop") {
    BadLine c{name, line + "\n", Reply::AnswerWhenEnded, KIWIPETE};
    c.end = end;
    return c;
}
// A table size that cannot be had is refused in one "info string" line, with the allocation
// failure message on standard error; other option lines are silent.
BadLine option(const std::string& name, const std::string& line, bool tableFailure = false) {
    // Starts as a silent case, because options leave the position alone, and becomes a refusal
    // when the table fails. The flag also tells the test to expect a message on standard error
    // where other cases must leave it empty.
    BadLine c = silent(name, line, KIWIPETE);
    c.tableFailure = tableFailure;
    if (tableFailure) c.reply = Reply::Refusal;
    return c;
}
// A perft of depth 0 reports 1 without the counting lines.
BadLine perftOfDepth0(const std::string& name, const std::string& line) {
    // countsMoves keeps its default of false, so checkReply wants just two report lines, the
    // opening one and "info Finished perft: 1".
    BadLine c{name, line + "\n", Reply::Perft, KIWIPETE};
    c.count = 1;
    return c;
}
// For depths that the engine takes as 1 or more, be it only after wrapping. At depth 1 the
// baseline has 48 moves, at depth 2 it has 2039.
BadLine perft(const std::string& name, const std::string& line, int64_t count) {
    BadLine c{name, line + "\n", Reply::Perft, KIWIPETE};
    c.count = count;
    c.countsMoves = true;
    return c;
}

// One family of bad lines, sent in order to one engine process. A family shares its process,
// so that a case may rely on the ones before it (a search after a refused table), and a failure
// names its family; one process per line would cost a start-up each under the sanitizers.
struct Family {
    // Used unchanged as the googletest name, so it must be made of letters and digits and differ
    // from the other families.
    std::string name;
    std::vector<BadLine> lines;
};

// googletest finds this by argument-dependent lookup. Without it, a parameter would be printed as
// the raw bytes of the struct.
void PrintTo(const Family& family, std::ostream* out) { *out << family.name; }

// Builds the whole table anew on each call; the suite and the size check below make one each.
// Order inside a family counts, as the process keeps its options and its table: "go depth 3" after
// the refused tables shows that the old one still serves. The position does not carry over, since
// the test sets the baseline before each line.
std::vector<Family> families() {
    // 1048576 characters, used as a board field, an option name, a word after "go" and a whole
    // command line. The echo of an unknown line must come back in full, while a refusal may hold
    // at most 300 characters.
    const std::string megabyte(1 << 20, 'x');
    // The shuffle is played once on its own and twice before a search, because a search adds plies
    // of its own on top of the 1200.
    const std::string shuffle = knightShuffle();
    // Several large numbers are chosen for what 32 bits leave of them: 4294967298 is 2^32 + 2 and
    // acts as 2, -4294967295 is 1 - 2^32 and acts as 1, 4294967296 acts as 0, and
    // 9223372036854775807 acts as -1. Hence "perft 4294967297" counts 48 moves as depth 1 does,
    // and "perft 4294967296" reports 1 as depth 0 does.
    return {
        {"RefusedFens",
         {
             // FENs that describe no position: refused, the position stays.
             refusedFen("fen garbage", "garbage"),
             refused("fen empty", "position fen ", KIWIPETE),
             refusedFen("fen only slashes", "////////"),
             refusedFen("fen no kings", "8/8/8/8/8/8/8/8 w - - 0 1"),
             refusedFen("fen no black king", "8/8/8/8/8/8/8/4K3 w - - 0 1"),
             refusedFen("fen no white king", "4k3/8/8/8/8/8/8/8 b - - 0 1"),
             refusedFen("fen two white kings", "4k3/8/8/8/8/8/8/3KK3 w - - 0 1"),
             refusedFen("fen two black kings", "3kk3/8/8/8/8/8/8/4K3 w - - 0 1"),
             refusedFen("fen seventeen black pieces", "qqqqkqqq/qqqqqqqq/q7/8/8/8/8/4K3 b - - 0 1"),
             refusedFen("fen nine white pawns", "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1"),
             refusedFen("fen white pawn on rank 8", "P3k3/8/8/8/8/8/8/4K3 w - - 0 1"),
             refusedFen("fen white pawn on rank 1", "4k3/8/8/8/8/8/8/P3K3 w - - 0 1"),
             refusedFen("fen black pawn on rank 1", "4k3/8/8/8/8/8/8/p3K3 w - - 0 1"),
             refusedFen("fen black pawn on rank 8", "p3k3/8/8/8/8/8/8/4K3 b - - 0 1"),
             refusedFen("fen black in check, white to move", "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"),
             refusedFen("fen white in check, black to move", "4k3/8/8/8/8/8/8/r3K3 b - - 0 1"),
             refusedFen("fen kings touching", "8/8/8/3kK3/8/8/8/8 w - - 0 1"),
             refusedFen("fen rank of nine squares",
                        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen rank of seven squares",
                        "rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen nine ranks",
                        "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen seven ranks",
                        "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen empty rank", "rnbqkbnr//8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen digit 9", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen digit 0", "rnbqkbnr/pppppppp/08/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen digits past the board", "88888888/8/8/8/8/8/8/4K2k w - - 0 1"),
             refusedFen("fen bad letter",
                        "rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen placement only", START_PLACEMENT),
             refusedFen("fen side x", START_PLACEMENT + " x KQkq - 0 1"),
             refusedFen("fen side upper case", START_PLACEMENT + " W KQkq - 0 1"),
             refusedFen("fen side word", START_PLACEMENT + " white KQkq - 0 1"),
             refusedFen("fen side with carriage return", "4k3/8/8/8/8/8/8/4K3 w\r"),
             refusedFen("fen NUL in placement",
                        "rnbqkbnr/ppp" + nul() + "pppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen bytes above 127",
                        "rnbqkbnr/pppp\xc3\xa9pp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
             refusedFen("fen megabyte placement", megabyte + " w - - 0 1"),
             refused("fen refused, moves not played", "position fen garbage moves e2e4", KIWIPETE),
         }},
        {"RepairedFenFields",
         {
             // FENs with fields that cannot hold: the field is dropped, the position is set.
             acceptedFen("castling rights without rooks", "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 25),
             acceptedFen("castling field garbage", "r3k2r/8/8/8/8/8/8/R3K2R w XYZ - 0 1", 482),
             acceptedFen("castling field sound", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 568),
             acceptedFen("castling letters reordered", "r3k2r/8/8/8/8/8/8/R3K2R w kqKQ - 0 1", 568),
             acceptedFen("castling with the king moved", "r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1",
                         503),
             acceptedFen("castling field missing", KIWIPETE_PLACEMENT + " w", 1866),
             acceptedFen("en passant off the board", START_PLACEMENT + " w KQkq e9 0 1", START),
             acceptedFen("en passant bad file", START_PLACEMENT + " w KQkq z3 0 1", START),
             acceptedFen("en passant wrong rank", START_PLACEMENT + " w KQkq e3 0 1", START),
             acceptedFen("en passant without the pawn", START_PLACEMENT + " w KQkq e6 0 1", START),
             acceptedFen("en passant one character", START_PLACEMENT + " w KQkq e 0 1", START),
             acceptedFen("en passant three characters", START_PLACEMENT + " w KQkq e63 0 1", START),
             acceptedFen("en passant that no pawn can take", AFTER_E2E4_FEN, AFTER_E4),
             acceptedFen("en passant sound",
                         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 707),
             acceptedFen("huge clocks", KIWIPETE_PLACEMENT + " w KQkq - 99999999999 99999999999",
                         KIWIPETE),
             acceptedFen("negative clocks", KIWIPETE_PLACEMENT + " w KQkq - -5 -7", KIWIPETE),
             acceptedFen("extreme clocks",
                         KIWIPETE_PLACEMENT + " w KQkq - -9223372036854775808 9223372036854775807",
                         KIWIPETE),
             acceptedFen("clocks not numbers", KIWIPETE_PLACEMENT + " w KQkq - abc def", KIWIPETE),
             acceptedFen("counters missing", KIWIPETE_PLACEMENT + " w KQkq -", KIWIPETE),
             acceptedFen("extra fields", std::string(KIWIPETE_FEN) + " extra fields 7 here",
                         KIWIPETE),
             acceptedFen("carriage return after the counters", "4k3/8/8/8/8/8/8/4K2R w K - 0 1\r",
                         66),
             acceptedFen("black to move", KIWIPETE_PLACEMENT + " b KQkq - 0 1", 2053),
             silent("moves keyword without a list",
                    "position fen " + std::string(KIWIPETE_FEN) + " moves", KIWIPETE),
             answer("huge half-move clock, then a search",
                    "position fen " + KIWIPETE_PLACEMENT + " w KQkq - 2147483647 1\ngo depth 3"),
             answer("move counter at its limit, moves, then a search",
                    "position fen " + START_PLACEMENT +
                        " w KQkq - 0 2147483647 moves g1f3 g8f6 f3g1\ngo depth 3",
                    438),
             answer("negative move counter, long list, then a search",
                    "position fen " + START_PLACEMENT + " w KQkq - 0 -2147483648 moves " + shuffle +
                        "\ngo depth 3",
                    START),
         }},
        {"MoveLists",
         {
             // Move lists: a refused move stops the list; the moves before it stay played.
             refused("move 0000", "position startpos moves 0000", START),
             refused("move off the board", "position startpos moves e2e9", START),
             refused("move to its own square", "position startpos moves e2e2", START),
             refused("move from an empty square", "position startpos moves e4e5", START),
             refused("move of the side not to move", "position startpos moves e7e5", START),
             refused("move too short", "position startpos moves e2", START),
             refused("move too long", "position startpos moves e2e4e5", START),
             refused("move in upper case", "position startpos moves E2E4", START),
             refused("legal then illegal", "position startpos moves e2e4 e7e5 e1e3", AFTER_E4_E5),
             refused("the same pawn twice", "position startpos moves e2e4 e2e4", AFTER_E4),
             refused("the word moves twice", "position startpos moves e2e4 moves e7e5", AFTER_E4),
             refused("en passant a move too late",
                     "position startpos moves e2e4 d7d5 e4e5 a7a6 e5d6", 753),
             refused("promotion without its letter",
                     "position fen " + PROMOTION_FEN + " moves e7e8", PROMOTION),
             refused("promotion to a king", "position fen " + PROMOTION_FEN + " moves e7e8k",
                     PROMOTION),
             refused("promotion to a pawn", "position fen " + PROMOTION_FEN + " moves e7e8p",
                     PROMOTION),
             refused("promotion letter unknown", "position fen " + PROMOTION_FEN + " moves e7e8x",
                     PROMOTION),
             refused("promotion of a king move", "position fen " + PROMOTION_FEN + " moves f2f3q",
                     PROMOTION),
             silent("promotion to a rook", "position fen " + PROMOTION_FEN + " moves e7e8r", 110),
             silent("promotion to a bishop", "position fen " + PROMOTION_FEN + " moves e7e8b", 90),
             refused("castling without the right",
                     "position fen r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1 moves e1g1", 482),
             refused("king into check", "position fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1 moves e1d2",
                     41),
             refused("NUL after a move", "position startpos moves e2e4" + nul(), START),
             refused("byte above 127 as a move", "position startpos moves e2e4 \xff", AFTER_E4),
             refused("carriage return after the last move", "position startpos moves e2e4\r",
                     START),
             refused("megabyte of one move", "position startpos moves " + std::string(1 << 20, 'e'),
                     START),
             {"megabyte of repeated moves",
              "position startpos moves " +
                  [] {
                      // A move and its blank are 5 bytes, so 209716 rounds make 1048580, the first
                      // length past 1 << 20. The first e2e4 is legal and the second is not, so the
                      // list stops there: one refusal for the whole megabyte, with a single move
                      // played.
                      std::string moves;
                      while (moves.size() < (1u << 20)) moves += "e2e4 ";
                      return moves;
                  }() +
                  "\n",
              Reply::Refusal, AFTER_E4},
             silent("1200 plies of knight moves", "position startpos moves " + shuffle, START),
             answer("1200 plies, then a search",
                    "position startpos moves " + shuffle + "\ngo depth 4", START),
             silent("blanks after moves", "position startpos moves e2e4      ", AFTER_E4),
             silent("position alone", "position", KIWIPETE),
             silent("position with an unknown word", "position kiwipete", KIWIPETE),
             silent("position fen without a blank", "position fen", KIWIPETE),
             silent("startpos glued to a word", "position startposition", START),
         }},
        {"GoNumbers",
         {
             // "go" with numbers that are missing, negative, huge or no numbers: always one answer.
             answer("go depth missing", "go depth"),
             answer("go depth negative", "go depth -5"),
             answer("go depth not a number", "go depth abc"),
             answer("go depth wrapping to 2", "go depth 4294967298"),
             answer("go depth wrapping to 1", "go depth -4294967295"),
             answer("go depth with bytes above 127", "go depth \xff\xfe"),
             answer("go depth with carriage return", "go depth 2\r"),
             answerWhenEnded("go depth huge", "go depth 99999999999"),
             answerWhenEnded("go depth largest", "go depth 2147483647"),
             answer("go movetime missing", "go movetime"),
             answer("go movetime negative", "go movetime -100"),
             answer("go movetime not a number", "go movetime abc"),
             answer("go movetime most negative", "go movetime -9223372036854775808"),
             answerWhenEnded("go movetime huge", "go movetime 99999999999999999999"),
             answer("go clock missing", "go wtime"),
             answer("go clock negative", "go wtime -1000 btime -1000"),
             answer("go clock not numbers", "go wtime abc btime abc winc abc binc abc"),
             answer("go clock most negative",
                    "go wtime -9223372036854775808 btime -9223372036854775808 winc "
                    "-9223372036854775808 "
                    "binc "
                    "-9223372036854775808"),
             answer("go increments huge, clock short",
                    "go wtime 100 btime 100 winc 99999999999 binc 99999999999"),
             answer("go increments largest, clock short",
                    "go wtime 200 btime 200 winc 9223372036854775807 binc 9223372036854775807"),
             answerWhenEnded("go clock huge",
                             "go wtime 99999999999999999999 btime 99999999999999999999"),
             answerWhenEnded("go clock largest",
                             "go wtime 9223372036854775807 btime 9223372036854775807 winc "
                             "9223372036854775807 binc "
                             "9223372036854775807"),
             answer("go moves to go negative", "go wtime 1000 btime 1000 movestogo -5"),
             answer("go moves to go zero", "go wtime 1000 btime 1000 movestogo 0"),
             answer("go moves to go huge", "go wtime 1000 btime 1000 movestogo 99999999999"),
             answer("go moves to go wrapping to 0",
                    "go wtime 1000 btime 1000 movestogo 4294967296"),
             answer("go moves to go most negative",
                    "go wtime 1000 btime 1000 movestogo -2147483648"),
             answer("go movestogo alone, negative", "go movestogo -1"),
             answer("go movestogo alone, not a number", "go movestogo abc"),
             answer("go clock with NUL", "go wtime 100" + nul() + " btime 100"),
             answer("go searchmoves garbage", "go searchmoves zzzz e9e9"),
             answer("go nodes", "go nodes -1"),
             answer("go mate", "go mate abc"),
             answer("go with a megabyte of words", "go " + megabyte),
             answerWhenEnded("go infinite", "go infinite"),
             answerWhenEnded("go ponder", "go ponder", "ponderhit"),
             answerWhenEnded("go infinite with junk", "go infinite \xff" + nul() + "junk"),
         }},
        {"Options",
         {
             // "setoption": absurd and missing values, unknown names. Nothing is printed; a table
             // that cannot be had is reported on standard error and the old one kept.
             option("hash negative", "setoption name Hash value -5"),
             option("hash not a number", "setoption name Hash value abc"),
             option("hash value missing", "setoption name Hash value"),
             option("hash without value part", "setoption name Hash"),
             option("hash most negative", "setoption name Hash value -9223372036854775808"),
             option("hash with carriage return", "setoption name Hash value 1\r"),
             option("hash huge", "setoption name Hash value 99999999999", true),
             option("hash two terabytes", "setoption name Hash value 2000000", true),
             answer("a search after the refused table", "go depth 3"),
             option("hash one megabyte", "setoption name Hash value 1"),
             option("threads negative", "setoption name Threads value -1"),
             option("threads not a number", "setoption name Threads value abc"),
             option("threads huge", "setoption name Threads value 99999999999"),
             option("ponder not a boolean", "setoption name Ponder value maybe"),
             option("clear hash with a value", "setoption name Clear Hash value now"),
             option("clear hash", "setoption name Clear Hash"),
             option("unknown name", "setoption name NoSuchOption value 1"),
             option("name in lower case", "setoption name hash value 16"),
             option("setoption alone", "setoption"),
             option("name missing", "setoption name"),
             option("value before name", "setoption value 5 name Hash"),
             option("megabyte name", "setoption name " + megabyte + " value 1"),
             answer("a search after the options", "go depth 3"),
         }},
        {"PerftDepths",
         {
             // "perft" with depths it cannot take as they are. (Depths that wrap to large positive
             // numbers are capped at 100, which no test can wait for.)
             perftOfDepth0("perft negative", "perft -7"),
             perftOfDepth0("perft minus one", "perft -1"),
             perftOfDepth0("perft most negative int", "perft -2147483648"),
             perftOfDepth0("perft most negative", "perft -9223372036854775808"),
             perftOfDepth0("perft largest wraps to -1", "perft 9223372036854775807"),
             perftOfDepth0("perft beyond 64 bits", "perft 99999999999999999999"),
             perftOfDepth0("perft wrapping to 0", "perft 4294967296"),
             perft("perft wrapping to 1", "perft 4294967297", 48),
             perft("perft negative wrapping to 1", "perft -4294967295", 48),
             perftOfDepth0("perft not a number", "perft abc"),
             perftOfDepth0("perft bare", "perft"),
             perft("perft with carriage return", "perft 2\r", KIWIPETE),
             perftOfDepth0("perft with bytes above 127", "perft \xff"),
             perft("perft with NUL", "perft 1" + nul() + "5", 48),
         }},
        {"UnknownAndIdleLines",
         {
             // Lines that name no command, and idle commands.
             unknown("megabyte line", megabyte),
             unknown("megabyte of blanks", std::string(1 << 20, ' ')),
             unknown("bytes above 127", "\xc3\xa9\xff\xfe"),
             unknown("NUL alone", nul()),
             unknown("NUL inside a command word", "go" + nul() + " depth 1"),
             unknown("isready with carriage return", "isready\r"),
             unknown("quit with carriage return", "quit\r"),
             unknown("position with carriage return", "position\r"),
             unknown("carriage return alone", "\r"),
             unknown("tab alone", "\t"),
             unknown("blanks only", "     "),
             silent("stop while idle", "stop", KIWIPETE),
             silent("ponderhit while idle", "ponderhit", KIWIPETE),
             silent("none with junk", "none \xff" + nul(), KIWIPETE),
             silent("ucinewgame with junk", "ucinewgame \xff junk", START),
         }},
    };
}

// Everything the engine printed for one bad line, checked against what its reply rule allows.
::testing::AssertionResult checkReply(UciSession& session, const BadLine& c) {
    // A search answer cannot be marked off by "isready", since "readyok" may come in the middle of
    // a running search. These cases read to the end of the answer first and only then ask whether
    // the engine is quiet and ready.
    if (c.reply == Reply::Answer || c.reply == Reply::AnswerWhenEnded) {
        if (c.reply == Reply::AnswerWhenEnded) {
            std::string line;
            // No line within this wait is fine, since a search may have nothing to report yet; a
            // bestmove is not, since the search was to run until its end line. A line read here is
            // gone from what readSearchAnswer sees below, so it has to be checked on the spot.
            const EngineProcess::ReadResult r = session.process().readLine(line, 150);
            if (r == EngineProcess::ReadResult::Line) {
                // Not a stop-free answer: the line must be part of a search still running.
                if (line.compare(0, 8, "bestmove") == 0)
                    return session.failure("answered before it was stopped");
                if (!isSearchLineKind(uciLineKind(line)))
                    return session.failure("malformed line " + printable(line));
            }
            // Sent whether or not a line came, so the search is ended in both cases and its answer
            // can be read.
            session.send(c.end);
        }
        SearchAnswer answer;
        ::testing::AssertionResult r = session.readSearchAnswer(answer);
        if (!r) return r;
        return session.expectQuietReady();
    }

    // "readyok" marks the end of the reply: with no search running, commands are answered in input
    // order, so all that comes before it belongs to the line under test. If the engine crashed or
    // hung, the read fails here.
    session.send("isready");
    std::vector<std::string> lines;
    ::testing::AssertionResult r = session.readUntil("readyok", lines);
    if (!r) return r;
    // Takes off "readyok" itself, which readUntil hands over as the last line, so a silent command
    // leaves the list empty.
    lines.pop_back();
    switch (c.reply) {
        case Reply::Silent:
            if (!lines.empty()) return session.failure("expected no reply");
            break;
        case Reply::Refusal:
            // The size is tested first, as lines[0] may be read only when there is a line. The
            // prefix "info string " is 12 characters long. In the loop below the cast to unsigned
            // char matters: where char is signed, a byte above 127 would be negative and be taken
            // for a control byte.
            if (lines.size() != 1 || lines[0].compare(0, 12, "info string ") != 0)
                return session.failure("expected exactly one \"info string\" line");
            // The refused text is echoed printable and cut short.
            for (char ch : lines[0])
                if (static_cast<unsigned char>(ch) < 32)
                    return session.failure("control byte in refusal");
            if (lines[0].size() > 300) return session.failure("refusal echo not cut short");
            break;
        case Reply::Unknown: {
            // Removes only the newline that the helper added; a carriage return stays and is
            // expected in the echo. For a line of five blanks the result is "Unknown command( ).
            // ", with the run made one.
            std::string text = c.bytes.substr(0, c.bytes.size() - 1);
            const std::string expected = "Unknown command(" + collapsed(text) + "). ";
            if (lines.size() != 1 || lines[0] != expected)
                return session.failure("expected \"" + printable(expected) + "\"");
            break;
        }
        case Reply::Perft: {
            // The report, whose own form the perft reader checks, is read again from its lines.
            if (lines.empty() || lines[0] != "info Executing perft...")
                return session.failure("expected a perft report");
            const std::string finished = "info Finished perft: " + std::to_string(c.count);
            // Two lines at depth 0, four when moves are counted. Testing the size before the
            // indexing below keeps lines[1] and lines[2] within the list. The finishing line comes
            // last in both forms.
            if (lines.size() != (c.countsMoves ? 4u : 2u) || lines.back() != finished)
                return session.failure("expected the report \"" + finished + "\"");
            // The time differs from run to run, so only its "Time: " prefix is compared.
            if (c.countsMoves && (lines[1] != "Node count: " + std::to_string(c.count) ||
                                  lines[2].compare(0, 6, "Time: ") != 0))
                return session.failure("expected the node count and time lines");
            break;
        }
        // Both search kinds have returned above and do not get here.
        default:
            break;
    }
    return ::testing::AssertionSuccess();
}

TEST(SessionMalformedBattery, HoldsEveryLine) {
    uint64_t total = 0;
    // Counts the lines over all families, so that a table cut down by a bad edit fails here even
    // though the lines left in it pass.
    for (const Family& family : families()) total += family.lines.size();
    EXPECT_GE(total, 100u);
}

class SessionMalformedInput : public ::testing::TestWithParam<Family> {};

// All lines of a family go to a single process, so a wrong reply or position uses ASSERT and ends
// the family: after a missed or extra line, the replies that follow would be read out of step.
TEST_P(SessionMalformedInput, EveryLineLeavesTheEngineSound) {
    const std::vector<BadLine>& cases = GetParam().lines;
    // An empty family would otherwise pass without testing anything.
    ASSERT_FALSE(cases.empty());
    UciSession session;
    ASSERT_TRUE(session.start());
    const std::string tableFailure = "Failed to allocate memory for transposition table: ";
    for (const BadLine& c : cases) {
        SCOPED_TRACE("case \"" + c.name + "\"");
        // Setting the baseline each time wipes out what the previous line did to the position, so
        // 2039 afterwards means that this line left it alone. Output caused by this command itself
        // would show up in front of the reply under test.
        session.send(BASELINE);
        // The bytes go out untouched, with their own newline, since they may hold NULs or more
        // than one command.
        session.sendRaw(c.bytes);
        ASSERT_TRUE(checkReply(session, c));

        int64_t count = 0;
        // Standard replies do not show the position, so its perft 2 count has to identify it. This
        // also proves that the engine still carries out commands after the bad line.
        ASSERT_TRUE(session.perftCount(2, count));
        ASSERT_EQ(count, c.perft2) << "the position afterwards is wrong\n" << session.transcript();

        // Taken after the perft, when the engine is done with the bad line, so that any message
        // the line caused has been written by then.
        const std::string errors = session.newErrorText();
        if (c.tableFailure) {
            // Only the prefix is compared, which leaves the reason after it free to differ. The
            // newline check that follows makes sure that there is one message and no more.
            EXPECT_EQ(errors.compare(0, tableFailure.size(), tableFailure), 0) << printable(errors);
            EXPECT_EQ(errors.find('\n'), errors.size() - 1) << "one line: " << printable(errors);
        } else {
            ASSERT_EQ(errors, "") << "standard error";
        }
    }
    session.send("quit");
    const EngineProcess::ExitStatus status = session.process().waitForExit(sessionTimeoutMillis);
    EXPECT_TRUE(status.exitedWith(0)) << status.describe();
    // Anything printed between the last reply and the exit turns up here, so a stray bestmove at
    // shutdown fails the family.
    std::string rest;
    session.process().readToEnd(rest, 1000);
    EXPECT_EQ(rest, "");
    // Covers the shutdown, which the checks inside the loop cannot see.
    EXPECT_EQ(session.newErrorText(), "");
}

INSTANTIATE_TEST_SUITE_P(Battery, SessionMalformedInput, ::testing::ValuesIn(families()),
                         [](const ::testing::TestParamInfo<Family>& info) {
                             return info.param.name;
                         });

}  // namespace
