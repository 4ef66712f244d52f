// The four practice modes, by number.
#pragma once

enum PracticeMode : int {
    oscillatorMode = 0,
    noteMode = 1,
    tapeMode = 2,
    randomSendMode = 3,
};
