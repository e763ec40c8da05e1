#pragma once

class FrameComm;

// The main window's two progress bars (the status line's and the Wait window's) follow one count:
// the exchanges the work under way makes, set as "localPBarMax" and stepped by each answer the
// link reports. A command counts its exchanges as it begins; what it learns only on the way (how
// many Modbus map entries the unit's header names, what a write of the edits sends once the pages
// have given their values) is told here, so that the bars end full with the work.
namespace workprogress {

// The window the counts go to (the commands' FrameComm); null: none (the model without a window).
void SetWindow(FrameComm* window);
FrameComm* Window();

// A new count: the work makes this many exchanges from now on, none of them made yet.
void Expect(int exchanges);
// The work makes this many exchanges more than it counted (fewer when negative); those made stay
// made.
void ExpectMore(int exchanges);

}  // namespace workprogress
