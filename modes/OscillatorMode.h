// Mode 0: the key only sounds the side tone. Its object is an empty marker.
#pragma once

class OscillatorMode {};
