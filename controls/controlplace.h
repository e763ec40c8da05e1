#pragma once

#include <QString>

class QWidget;

// Where a box stands as a technician finds it, and bringing it into view: a write that a box
// refuses names the box and its place, shows it and puts the focus in it.
namespace controlplace {

// A frame that the page repeats (one per timer, ...) names itself for the place with this
// property: "Timer #3".
inline constexpr char kPlaceProperty[] = "PlaceCaption";

// A page names itself for the place with this property: the caption of its tab ("Global").
inline constexpr char kPageProperty[] = "PageCaption";

// A caption as a place shows it: no accelerator marks, blanks or closing colon.
QString plainCaption(QString text);

// The box's own caption: a labelled edit's label, the label that names it as its buddy, a
// button's text, its accessible name, else its object name without the type prefix, in words
// ("edHours" gives "Hours").
QString captionOf(const QWidget* box);

// A box as the technician finds it on the screen: the page (when it names itself), the captions
// of the tabs and named frames that hold it, outermost first, then the box's own caption
// ("Global: Tag", "Streams: Stream 2: H2S: o'clock", "Timers: Timer #3: Hours"). Where the caption
// alone would not say which box it is (another box of the same place shows it), what the screen
// shows tells it apart: the group boxes that hold it ("Global: Bypass Timeout: Enable"), else the
// head of its grid column in brackets ("Global: HighTemp. (Degree C) (Limit)"); a bare row number
// takes its column's head ("Outputs: Relays: Description (2)"). Only where nothing shown tells two
// boxes apart does the point's name in the register map, without what the places say, follow in
// brackets. A box on one bit of a mask is named by the mask, whose whole its write sends, as the
// screen shows it: the group of the mask's boxes, else its row's caption and column's head, else
// the point's name; a box with no caption in a grid by its column's head and row's caption, else
// by its point's name.
QString placeOf(const QWidget* box);

// A message about the box that says where it is: "<place>: <text>".
QString placedText(const QWidget* box, const QString& text);

// Makes every tab that holds the box current and scrolls every scroll area that holds it to it,
// up to the top window (the main window's page control included), then gives it the focus (now,
// and again when the event loop next runs; a box that a running write keeps disabled, once it is
// enabled again).
void reveal(QWidget* box);

}  // namespace controlplace
