// The oscillator: the key only sounds the side tone, so the mode holds nothing.
#pragma once

class OscillatorMode {};
