// Placeholder (being written).
#include "morse/MorseCode.h"
void fillCode(MorseCode&, int) {}
const std::string& characterLabel(int) { static const std::string none; return none; }
