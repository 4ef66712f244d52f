// TapeMark list nodes: creation and deletion keep theApp->tapeMarkCount exact.
#include "modes/TapeMark.h"

#include "app/App.h"

TapeMark* TapeMark::create(double start, double end, int open) {
    auto* mark = new TapeMark{start, end, open, nullptr, nullptr};
    // A new mark links to itself, a one-node ring, so insertAfter and destroy relink neighbours
    // without null checks.
    mark->prev = mark;
    mark->next = mark;
    if (theApp) ++theApp->tapeMarkCount;
    return mark;
}

void TapeMark::destroy(TapeMark* mark) {
    if (!mark) return;
    // Joins the neighbours around the mark; a lone self-linked mark just points at itself again.
    mark->prev->next = mark->next;
    mark->next->prev = mark->prev;
    delete mark;
    if (theApp) --theApp->tapeMarkCount;
}

void TapeMark::insertAfter(TapeMark* at, TapeMark* mark) {
    mark->prev = at;
    mark->next = at->next;
    at->next->prev = mark;
    at->next = mark;
}

void TapeMark::clearList(TapeMark* head) {
    // Destroys every node after head until head links only to itself; head stays, and stays
    // counted.
    if (!head) return;
    while (head->next != head) destroy(head->next);
}
