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
// ("Global: Tag", "Streams: Stream 2: H2S: o'clock", "Timers: Timer #3: Hours"). Where the
// register map names a bound box's point otherwise and the caption alone would not say which box
// it is (another box of the same place shows the same caption), the point's name, without what
// the places say, follows in brackets ("Global: Sensor LED Current (mA) (Alarm: Sensor Current:
// Limit)"); a box on one bit of a mask point is named by that point, whose whole mask its write
// sends; a box with no caption by its point's name.
QString placeOf(const QWidget* box);

// A message about the box that says where it is: "<place>: <text>".
QString placedText(const QWidget* box, const QString& text);

// Makes every tab that holds the box current and scrolls every scroll area that holds it to it,
// up to the top window (the main window's page control included), then gives it the focus (now,
// and again when the event loop next runs; a box that a running write keeps disabled, once it is
// enabled again).
void reveal(QWidget* box);

}  // namespace controlplace
