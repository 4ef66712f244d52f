// What the board asks of the program: one change of a setting or of the random
// transmission. The App applies each one at once (App::apply).
#pragma once

enum class ActionKind {
    waveformStep,   // step: -1 or +1, coming round at either end
    toneStep,       // step: Hz
    speedStep,      // step: characters a minute; ignored while a text exists
    modeStep,       // step: -1 or +1, coming round at either end
    playTimeStep,   // step: minutes; ignored while a text exists
    drawSpeedStep,  // step: -1 or +1 half steps of the current mode's drawing speed
    playPause,
    stop,
    restart,
    toggleDemo,
    chooseLatin,
    chooseKana,
    toggleNumbers,
    toggleSigns,
    toggleWiWe,
    toggleBlind,
    copyStart,          // copy: a new text (or the next lesson, when offered)
    copyStop,           // copy: stop the text and judge what was sent
    materialStep,       // copy: step: -1 or +1 through the materials, coming round
    lessonStep,         // copy: step: lessons; ignored while a text sounds
    effectiveSpeedStep, // copy: step: characters a minute; ignored while a text sounds
    toggleAdaptive,     // random send and copy: new texts chase the characters missed lately, or not
};

struct Action {
    ActionKind kind;
    int step = 0;
};
