// A keyed mark: a span along the direction of travel, a node of a circular doubly
// linked list whose head node the owning mode creates and deletes. Every TapeMark
// alive, heads included, is counted in theApp->tapeMarkCount.
#pragma once

struct TapeMark {
    double start = 0.0;
    double end = 0.0;
    int open = 0;
    TapeMark* prev = nullptr;
    TapeMark* next = nullptr;

    // Creates a mark linked to itself and counts it.
    static TapeMark* create(double start, double end, int open);
    // Unlinks (if linked) and deletes the mark and uncounts it.
    static void destroy(TapeMark* mark);
    // Links `mark` right after `at`.
    static void insertAfter(TapeMark* at, TapeMark* mark);
    // Deletes every mark of the list but its head.
    static void clearList(TapeMark* head);
};
