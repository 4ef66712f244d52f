// Echo practice on the screen: which item of the run, what the hand is read as while it
// keys, right or wrong with the sent and keyed marks one over the other, and the run's card.
#pragma once

#include <string>

#include "app/CopyView.h"
#include "modes/EchoMode.h"

// straightKey: the straight key's name, for the first page's hint.
void drawEcho(const EchoMode& echo, const CopyHeading& heading, const std::string& straightKey, int setCpm,
              const Pen& large, const Pen& little);
