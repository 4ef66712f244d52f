// A random-send try: one run at a text from its start, a new text's or the same text's
// again. Random send numbers its tries and tells their start and end, once each, to
// whoever listens (the App, which scores the try and keeps its session).
#pragma once

class RandomSendMode;

// Why a try ended.
enum class TryEnd {
    ranOut,         // the text was played to its end
    stopped,        // the text was thrown away
    restarted,      // back to the same text's start
    laidOutAnew,    // a new drawing speed: the text laid out again from its start
    modeLeft,       // another mode was chosen
    programClosed,  // the program closes
};

// The one narrow interface through which random send tells its tries. A try's id is
// random send's own count: 1, 2, ... in a run of the program, none used twice.
class TryListener {
public:
    virtual ~TryListener() = default;
    // A try began: a new text plays, or the text stands at its start again.
    virtual void tryStarted(const RandomSendMode& mode, int id) = 0;
    // The try ended. Its text, keyed marks and labels are still the mode's, to read and
    // judge now: they are cleared or replaced right after.
    virtual void tryEnded(RandomSendMode& mode, int id, TryEnd why) = 0;
};
