// Key and button events timed by the X server (ServerTime.cpp): from the window's opening
// on, each key or button event carries the moment the server saw it, on the kit's clock,
// however late the program reads it. The display watch, which finds the window's X
// connection, starts and stops it.
#pragma once

#include <X11/Xlib.h>

namespace sdlkit {

void watchServerTime(Display* display, Window window);
void stopWatchingServerTime();

}  // namespace sdlkit
