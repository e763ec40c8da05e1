#pragma once

// The status of one exchange with the unit, and its text. The communications library reports
// 0..6, 21 and 23 as SendReceive's result (GetCommErrText gives their texts); the program adds 20
// and 21 from its own checks of the answers.
namespace commstatus {

enum Status : int {
    kSuccess = 0,
    kWaiting = 1,          // another exchange or connect is still running
    kInvalidResponse = 2,  // the answer's frame was damaged, or the request could not be framed
    kRejected = 3,         // the unit reported an error with the request
    kNoResponse = 4,
    kPortNotOpen = 5,
    kCancelled = 6,
    kIndexMismatch = 20,       // the answer's entry index is not the one asked for
    kUnexpectedResponse = 21,  // not the answer the request asks for: wrong type, too short or too long
    // A request that changes something went out and its answer did not come whole (over TCP,
    // did not come at all): the unit may have taken it, so it was not sent again.
    kAnswerCut = 23,
};

// The link's own words on the status line, which stay there long enough to be read.
namespace linktext {
// Followed by the try and the tries ("try 1 of 2..."), and " The link is slow." on a slow link.
constexpr const char* kNotAnswering = "The unit is not answering: ";
constexpr const char* kWriteReached = "A write not confirmed reached the unit: read it back.";
// An answer came that a request may have taken another's in place of (one to no request, or one
// an earlier request owed taken after its wait): what was read is read again.
constexpr const char* kReadAgain = "An answer came out of turn: the values are read again.";
// A copy of the last answer came, taken for no request.
constexpr const char* kRepeatedCopy = "The link repeated an answer.";
// Bytes came that make no answer of the unit's.
constexpr const char* kNoisyLine =
    "Bytes that are no answer came on the line: it is noisy, or the link reaches another device.";
// An answer came after its request had ended: %1 the largest lateness since the link opened, in
// seconds, %2 the back-off in ticks that waits for it.
constexpr const char* kAnsweredLate =
    "The unit answered %1 s late: in Communications Setup, TimeOuts, set Backoff Timer to %2 (ticks of 55 ms).";
// How long a link text stays before another text takes its place.
constexpr int kShownMs = 3000;
}  // namespace linktext

// True for the statuses the communications library itself reports.
constexpr bool isLinkStatus(int status)
{
    return status >= kSuccess && status <= kCancelled;
}

// The text of a status, in static storage; "" (never null) for a value that has none.
const char* text(int status);

}  // namespace commstatus
