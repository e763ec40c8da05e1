/*
 * Turns an exchange status into its text: statuses 0 to 6 index a table, 20, 21 and 23 are matched
 * one by one, and any other value gives an empty string.
 */
#include "commstatus.h"

namespace commstatus {

const char* text(int status)
{
    static const char* const kLinkTexts[] = {
        "Success.",
        "Currently waiting for response to communication.",
        "Invalid response was received.",
        "The unit has reported an error with the request that was sent.",
        "No Response from unit.",
        "Com port not open.",
        "Cancelled by user.",
    };
    // The status itself is the index, so the table's entries keep the enum's order.
    if (isLinkStatus(status))
        return kLinkTexts[status];
    if (status == kIndexMismatch)
        return "Entry index of response doesn't match request.";
    if (status == kUnexpectedResponse)
        return "Unexpected response type received.";
    if (status == kAnswerCut)
        return "The unit did not confirm the request: it may have taken it.";
    return "";
}

}  // namespace commstatus
