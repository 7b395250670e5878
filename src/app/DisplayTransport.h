#pragma once

namespace tamrin::app {

// How the window's pixels reach an X server, chosen before the application starts. Every
// frame changes only a few small rectangles (the trace's new columns, a value's last digits,
// a pane's new rows): sent down the X connection they cost less than shared memory, whose
// image the X server must have finished with, a round trip, before each frame is painted.
// An operator's own QT_XCB_NO_MITSHM setting is kept. Other platforms ignore the choice.
void ChooseDisplayTransport();

}  // namespace tamrin::app
