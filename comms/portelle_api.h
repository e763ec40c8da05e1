#pragma once

// The entries of libPortelle.so, the communications engine. The program loads the library and
// binds these entries by name (the names below are the exported symbols, exactly).
//
// Conventions that hold for every entry:
// - All entries are called on the application's user-interface thread. SendReceive, CommConnect
//   and SetUserCancel pump the event loop while they run.
// - No C++ exception leaves an entry; failures are reported by the results below.
// - Every entry is safe before _Initialize and after _Cleanup: SendReceive returns 5 ("Com port
//   not open."), CommConnect returns 1, IsOnline/IsUpdateMode/IsFactoryMode return false, the
//   others do nothing. GetCommErrText, IsValidFlt and FormatFlt never need the engine.
// - Texts leave the library as const char*: either static storage that stays valid while the
//   library is loaded, or a buffer supplied by the caller. Texts entering it are 8-bit,
//   NUL-terminated; a null pointer counts as the empty text.

#include "commstatus.h"
#include "exportmacro.h"

class QWidget;

// Status of one exchange (SendReceive's result): commstatus::Status 0..6, 21 (only answers that
// may be another request's, or of another type, came) and 23 (a request that changes the unit was not confirmed: the unit may have
// taken it), whose texts GetCommErrText gives (commstatus.h).
using PortelleCommStatus = commstatus::Status;

// Largest answer message SendReceive can hand back: the buffer given as reply must hold this many.
constexpr int kPortelleMaxReply = 255;

// Creates the engine (its hidden "Communications Setup" form, loading the stored settings).
// A second call keeps the first engine.
KVT_EXPORT void _Initialize();
// Destroys the engine (closing the link, writing no settings). Safe without an engine.
KVT_EXPORT void _Cleanup();

// Shows the "Communications Setup" window without waiting.
KVT_EXPORT void ShowCommSetup();

// One exchange with the unit. request: the message ([L][type][payload], L = its own length);
// length: number of request bytes, 1..255 (anything else returns 2, "Invalid response was
// received.", and sends nothing: the request cannot be framed);
// reply: null, or a buffer of at least kPortelleMaxReply bytes that receives the answer message
// (L bytes, L being the answer's own first byte); replyLength: null or receives L.
// Both reply and replyLength are written only when the result is 0. notify: send the progress
// step (WM_COMMPROGRESS 1,1) to the main form on success. 1 when called while another exchange or
// connect of the engine is still running (from an event handled during its wait): nothing is sent.
// Result: a PortelleCommStatus value: 0 answered (reply is the unit's answer to one of this
// request's sends), 2 the answer came broken, 3 the unit refused the request, 4 no answer in the
// request's time, 5 the link is down, 6 cancelled, 21 only answers that may be another request's
// came, or only answers of another type (read again), 23 a request that changes the unit was not
// confirmed (the unit may have taken it: read it back).
// The request's time is set when it is first sent, and nothing that comes moves it: stray bytes,
// a flood or a cut answer end it with its failure by then, and the status line says "Bytes that
// are no answer came on the line: it is noisy, or the link reaches another device.". Each send
// starts with nothing gathered; the reads go again, the Backoff Timer apart, while sends are left;
// over TCP a request that changes the unit goes once.
// Whose an answer is: it fits a request only when everything it repeats of the request fits (its
// type; an entry read's and a map entry's index, a log configuration record's log number, a
// block's offset and count, an image block write's offset and count, a multi-read's count); a
// zero field fits where the unit may leave it out. The unit answers in order: an answer an earlier
// request's send still owes is that one's (a refusal only a write's or a refused request's), and a
// request that could take it for its own waits for it a bounded time. A fitting answer is taken
// unless something doubts it: it came sooner than the link answers (by more than 20 ms, or at all
// when it is alike to another read's recent answer), it is alike to another request's recent
// answer on a link that has shown a copy, or it is alike to the last answer another read took and
// later than the link answers. What the link has shown of itself (copies, their lag, answers out of
// turn, noise) only adds doubt or a wait, never a take. A doubted answer is never taken on time
// alone: a read sends again and takes what the unit answers that send (two alike answers to two
// sends prove it), else returns 21; a write returns 23. A copy that comes to no request is dropped
// ("The link repeated an answer."); an answer that comes to no request and is no copy may be one a
// request took in place of another's: the engine posts WM_COMMREPEAT ("An answer came out of turn:
// the values are read again."), and the requests after it doubt what comes until the line has been
// quiet for the link's answer time, so that one wrong take is not followed by another. Time the
// caller's process was held (a loaded machine, a stopped or suspended program) counts against no
// wait and doubts no answer.
// What no link can tell, and so may end 0 with another's answer (or 3 with another's refusal):
// - a frame the line's noise forms after the request was sent, its check included: whole, or the
//   rest of an answer cut short;
// - the link's first copy of another request's answer while the link has shown none, coming when a
//   real answer would while the request's own is lost (a copy shows when it comes, read in time:
//   while a request is under way (with none, no beat tells a hold), not as the host comes back from
//   a hold nor within a tick after it; with no request awaiting an answer it could be; nor when the
//   answer it copies may have been an earlier send's, late, that send lost, or came sooner after its
//   send than the link had answered: the copy then that send's own, as likely; from a unit that
//   leaves the entry index out, no entry read's answer lost before it; and, a confirmation or
//   refusal, no earlier write's send lost, nor any send lost that may bring one alike);
// - a copy that comes later behind its answer than the link's copies have come (each behind the
//   latest answer alike to it: whichever it copied, it came at least that late), by more than a
//   quarter and 20 ms;
// - an earlier request's answer the link holds past that request's end and 2.7 s after its send,
//   and 1 s more;
// - a confirmation or a refusal, which carries only its type, where one of the above came in the
//   request's time.
// If the request's own answer comes after such a take, WM_COMMREPEAT says so. A 0 for a write says
// that a confirmation of that kind came, not that this write was taken: a host program that must
// know reads back what it wrote (an entry by 01 or 32, a block by its read); KVT515 does so after
// each of its writes that can be read back, and reads again on WM_COMMREPEAT.
KVT_EXPORT int SendReceive(const unsigned char* request, int length, unsigned char* reply, int* replyLength,
                           bool notify);

// The text of a status SendReceive returns (0..6, 21, 23), in static storage; the empty text ""
// (never null) for any other value.
KVT_EXPORT const char* GetCommErrText(int status);

// Sets or clears the user-cancel flag, then pumps events once and sleeps 100 ms so that a
// waiting exchange ends with 6 before the caller goes on. While set, every exchange returns 6.
KVT_EXPORT void SetUserCancel(bool cancel);

// True while the link state is 4 (online).
KVT_EXPORT bool IsOnline();

// Opens the link of the chosen connection type: 0 connected, 1 not connected (also when the
// connection fails or times out, for the modem and dial-up types, and while an exchange runs).
KVT_EXPORT int CommConnect();

// Closes the link; with onlyReset only the window state and the link state are reset.
KVT_EXPORT void CommDisconnect(bool onlyReset);

// Adds "ProgComment:" + text to the trace log while logging is on.
KVT_EXPORT void WriteToCommLog(const char* text);

// Stores the link state byte (4 = online).
KVT_EXPORT void SetGUILogonState(unsigned char state);

// The library keeps no access mode: both always answer false.
KVT_EXPORT bool IsUpdateMode();
KVT_EXPORT bool IsFactoryMode();

// False when the float's exponent field is 0xFE or 0xFF (or value is null).
KVT_EXPORT bool IsValidFlt(const float* value);

// The float's text with a precision chosen by its magnitude ("NAN" when invalid), written
// NUL-terminated into buffer (at most size - 1 characters, truncated when longer). Returns the
// length of the whole text, so a result >= size means it was cut; buffer may be null when size is 0.
KVT_EXPORT int FormatFlt(float value, char* buffer, int size);

// Data: the engine's form (null before _Initialize and after _Cleanup) and the proxy dialog
// while it is open. Nothing outside the library needs them.
extern "C" __attribute__((visibility("default"))) QWidget* _Comm;
extern "C" __attribute__((visibility("default"))) QWidget* _frmProxy;

// Function-pointer types for binding the entries by name.
using PortelleInitializeFn = void (*)();
using PortelleCleanupFn = void (*)();
using PortelleShowCommSetupFn = void (*)();
using PortelleSendReceiveFn = int (*)(const unsigned char* request, int length, unsigned char* reply, int* replyLength,
                                      bool notify);
using PortelleGetCommErrTextFn = const char* (*)(int status);
using PortelleSetUserCancelFn = void (*)(bool cancel);
using PortelleIsOnlineFn = bool (*)();
using PortelleCommConnectFn = int (*)();
using PortelleCommDisconnectFn = void (*)(bool onlyReset);
using PortelleWriteToCommLogFn = void (*)(const char* text);
using PortelleSetGUILogonStateFn = void (*)(unsigned char state);
using PortelleIsUpdateModeFn = bool (*)();
using PortelleIsFactoryModeFn = bool (*)();
using PortelleIsValidFltFn = bool (*)(const float* value);
using PortelleFormatFltFn = int (*)(float value, char* buffer, int size);

// The entries the program binds, in the order it looks them up.
inline constexpr const char* kPortelleBoundEntries[] = {
    "_Initialize", "_Cleanup",      "GetCommErrText", "CommConnect", "CommDisconnect",
    "SendReceive", "ShowCommSetup", "SetUserCancel",  "IsOnline",    "WriteToCommLog",
};
