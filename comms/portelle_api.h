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

// Status of one exchange (SendReceive's result): commstatus::Status 0..6, 21 (only answers of
// another type came) and 23 (a request that changes the unit was not confirmed: the unit may have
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
// Result: a PortelleCommStatus value: 0 answered (reply is the unit's answer), 2 the answer came
// broken, 3 the unit refused the request, 4 no answer in the request's time, 5 the link is down,
// 6 cancelled, 21 only answers of another type came, 23 a request that changes the unit was not
// confirmed (the unit may have taken it).
// Whose an answer is: it is taken for a request only when everything it repeats of the request
// fits, from the first answer on (its type; an entry read's and a map entry's index, a log
// configuration record's log number, a block's offset and count, an image block write's offset and
// count, a multi-read's count), and only when its first byte came after the request was sent. A
// zero field fits another request where the unit may leave it out: a map entry's index, a log
// number, a block's offset and count together; an entry's index 0 only once the unit has shown
// that it leaves the index out. The unit answers in order: an answer an earlier request still owes
// is that one's, and a request that could take it for its own waits for it a bounded time. A write
// whose confirmation could be an earlier write's that ended without its answer returns 23.
// A doubt costs time, never a genuine answer: an answer that comes sooner than the link has lately
// answered is held until the request's own would be due, and taken then if nothing else came; time
// the caller's process was held (a loaded machine, a stopped or suspended program) counts against
// no wait. A copy that comes to no request is dropped, and the status line says "The link repeated
// an answer.".
// What the link cannot tell: a copy of another request's answer that comes before the request's
// own and when a real answer would (on a link that has shown no copy lately), or held while the
// request's own comes later than its wait, is taken; when the request's own answer then comes to no request, the engine says so on
// the status line and sends WM_COMMREPEAT (0, 0) to the main form: a caller that gets it reads
// again what it took since its last read that saw none. A write's confirmation carries nothing but
// its type (05, 07, 17, 27, 3F, 43, ...), alike to every other write's, so it shows that some write
// of that kind was answered, not that this one was taken: a copy as late as a real answer while the
// write's own was lost cannot be told. A host program that must know reads back what it wrote (an
// entry by 01 or 32, a block by its read); KVT515 does so after each of its writes.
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
