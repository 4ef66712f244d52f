// Mode 1: the keyed signal written line by line on a notebook page kept in an
// off-screen surface; the pen moves while the user keys and wraps at the margin.
#pragma once

class NoteMode {
public:
    NoteMode();
    ~NoteMode();
    NoteMode(const NoteMode&) = delete;
    NoteMode& operator=(const NoteMode&) = delete;

    void update();
    void draw();

    int page = -1;
    double previousX = 0.0;
    double penX = 0.0;
    double lineY = 0.0;
    double lineSpacing = 0.0;
    int lineThickness = 0;
    int lastKeyingMs = 0;
    int nowMs = 0;
    int pageNeedsRepaint = 0;
};
