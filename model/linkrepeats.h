#pragma once

#include "commstatus.h"
#include "communications.h"

#include <cstdint>

// The link tells the program (WM_COMMREPEAT) each time an answer came to no request: a gateway
// repeated one, or one came after its request had been given up. The link takes an answer only when
// what it carries fits the request, but some carry too little to be told from another request's (a
// multi-read answer names nothing but its count): the answer that came to no request may be the own
// answer of one that took another's, so what was read meanwhile is read again before it stands as
// the unit's. A read counts the repeats told while it runs and reads again when one came (at most
// kReadsAgain times), ending the pass under way at its next read's answer rather than reading the
// rest of it first; a repeat told while no read runs queues the read of the page shown (at most
// kReadsAgain in a row, a read the technician or the poll asks for counting afresh). A link that
// keeps repeating past that keeps what the last read took and says so (kStillRepeating).
namespace linkrepeats {

inline constexpr int kReadsAgain = 2;
// The parameter of a page read queued for a repeat told while no read ran.
inline constexpr char kReadAgainParam[] = "ReadAgain";
inline constexpr char kStillRepeating[] =
    "The link kept repeating answers: the values shown were read 3 times and may not all be the unit's.";
static_assert(kReadsAgain == 2, "kStillRepeating names the number of reads");

// The main window tells each repeat the link reports.
void Seen();
// The repeats told since start.
std::uint64_t Count();

// A repeat came while no read ran: whether one more read of the page shown may be queued for
// it. Each true counts one; false once kReadsAgain were queued with no other read between.
bool MayReadAgain();
// A read begins: one queued for a repeat (its parameter kReadAgainParam) keeps the count, any
// other starts it afresh.
void ReadBegins(bool forRepeat);

// Whether a read's failure is an answer that does not fit its request (another type, another
// entry's index, another batch's values).
constexpr bool AnswerMisfits(int status)
{
    return status == commstatus::kIndexMismatch || status == commstatus::kUnexpectedResponse;
}

// Thrown at the end of a read's exchange to end the pass under way early: a repeat was told
// during it, so what it has read is read again anyway, and reading the rest first would only
// double the wait. Not a link failure (no std::exception): only ReadUntilNoRepeat catches it.
struct PassEndsEarly {};

// The pass of ReadUntilNoRepeat under way on this thread (the innermost one), while it runs.
class PassUnderWay {
public:
    explicit PassUnderWay(bool mayEndEarly);
    ~PassUnderWay();
    PassUnderWay(const PassUnderWay&) = delete;
    PassUnderWay& operator=(const PassUnderWay&) = delete;

private:
    friend void ReadEnded();
    PassUnderWay* outer_;
    std::uint64_t before_;
    bool mayEndEarly_;
    int loopLevel_;  // a read in an event loop nested inside the pass is no read of the pass
};

// A read's exchange has ended with its answer: throws PassEndsEarly when a repeat was told since
// the pass under way on this thread began and that pass is not the last one.
void ReadEnded();

// Reads with read() until one pass saw no repeat, at most kReadsAgain passes more; before each
// pass after the first, again() (the progress starts over). False when the last pass still saw
// one. A pass ends at the first read that ends after a repeat was told, but for the last pass,
// which is read whole. A pass whose answer does not fit its request goes again the same way: the
// link may have handed it an answer it could not tell from its own (a repeated multi-read answer
// names nothing but its count), whose repeat it tells only once the request's own answer has
// come; the last pass's misfit fails the read.
template <typename Read, typename Again>
bool ReadUntilNoRepeat(Read read, Again again)
{
    for (int pass = 0;; ++pass) {
        const std::uint64_t before = Count();
        try {
            const PassUnderWay underWay(pass < kReadsAgain);
            read();
        } catch (const PassEndsEarly&) {
            again();
            continue;
        } catch (const CommStatusError& e) {
            if (!AnswerMisfits(e.status) || pass == kReadsAgain)
                throw;
            again();
            continue;
        }
        if (Count() == before)
            return true;
        if (pass == kReadsAgain)
            return false;
        again();
    }
}

// Forgets every count (tests).
void Reset();

}  // namespace linkrepeats
