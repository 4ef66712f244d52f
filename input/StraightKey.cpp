// The straight key: per-source state from the events, the key's edges to its listener as
// they happen, and the frame's view of them.
#include "input/StraightKey.h"

#include <algorithm>
#include <utility>

#include "input/PrintingKeys.h"

// An empty vector is passed so that bind turns it into Z alone, the one place that default is
// applied.
StraightKey::StraightKey() : StraightKey(std::vector<KeySource>{}) {}

StraightKey::StraightKey(std::vector<KeySource> sources) { bind(std::move(sources)); }

// letGo must run before bind, while down_ still matches the old sources. bind then resets every
// source to up, so a source still held must be pressed again.
void StraightKey::rebind(std::vector<KeySource> sources, std::int32_t nowMs) {
    // A key held as it is replaced comes up first, so nobody is left hearing it down.
    letGo(nowMs);
    bind(std::move(sources));
}

// down_ is parallel to sources_: down_[i] is the state of sources_[i]. If a source is listed
// twice, feed only ever finds the first.
void StraightKey::bind(std::vector<KeySource> sources) {
    sources_ = std::move(sources);
    if (sources_.empty()) sources_.push_back(KeySource{});
    down_.assign(sources_.size(), false);
}

bool StraightKey::anyDown() const { return std::ranges::find(down_, true) != down_.end(); }

void StraightKey::tell(const KeyEdge& edge) {
    if (listener_) listener_(edge);
}

// The order of checks is membership, then typing, then place; only a bound mouse button reaches
// the check on the pointer's place.
bool StraightKey::keys(const kit::InputEvent& e, int mouseX) const {
    const KeySource source = sourceOf(e);
    if (std::ranges::find(sources_, source) == sources_.end()) return false;
    if (typing_ && source.kind == KeySource::Kind::key && isPrintingKey(source.code)) return false;
    return keysFromHere(source, mouseX);
}

// Edges are made only when the whole key changes. Example: Z down at 100, Ctrl down at 120, Z up
// at 150 and Ctrl up at 180 give down@100 and up@180 only.
void StraightKey::feed(const kit::InputEvent& e, int mouseX) {
    const auto source = std::ranges::find(sources_, sourceOf(e));
    if (source == sources_.end()) return;
    const auto index = static_cast<std::size_t>(source - sources_.begin());
    if (goesDown(e)) {
        if (down_[index] || !keys(e, mouseX)) return;
        const bool first = !anyDown();
        down_[index] = true;
        if (!first) return;  // another source already holds the key
        fed_.push_back({true, e.timeMs});
    } else {
        if (!down_[index]) return;
        down_[index] = false;
        if (anyDown()) return;
        fed_.push_back({false, e.timeMs});
    }
    tell(fed_.back());
}

// heldBefore_ is saved before anything changes it. The moved-from fed_ is cleared so it starts
// empty.
void StraightKey::beginFrame(const FrameInput& in, std::int32_t nowMs) {
    heldBefore_ = heldNow_;
    edges_ = std::move(fed_);
    fed_.clear();
    const bool wasDown = anyDown();
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        const KeySource& s = sources_[i];
        // Polling the frame's state catches releases that never arrived as events. wasDown, taken
        // before this loop, is what turns such a loss into an edge up.
        const bool held = s.kind == KeySource::Kind::key ? in.held(s.code) : in.buttonHeld(s.code);
        if (!held) down_[i] = false;
    }
    if (wasDown && !anyDown()) {
        edges_.push_back({false, nowMs});
        tell(edges_.back());
    }
    // A tap that fell between two frames is held for this one.
    const bool wentDown = std::ranges::any_of(edges_, [](const KeyEdge& e) { return e.down; });
    // Example: a down at 100 and an up at 110, both fed between two frames, leave no source down.
    // The down edge still makes heldNow_ true, so pressed() holds this frame and released() holds
    // the next.
    heldNow_ = wentDown || anyDown();
}

// The edge goes straight into this frame's edges_, not fed_. Since heldNow_ becomes false,
// released() is true this frame if the key was held in the last one.
void StraightKey::letGo(std::int32_t nowMs) {
    const bool wasDown = anyDown();
    down_.assign(sources_.size(), false);
    if (wasDown) {
        edges_.push_back({false, nowMs});
        tell(edges_.back());
    }
    heldNow_ = false;
}

std::int32_t StraightKey::downMs(std::int32_t nowMs) const {
    // The first down edge of the frame; a frame with only an up edge gives nowMs.
    const auto down = std::ranges::find_if(edges_, [](const KeyEdge& e) { return e.down; });
    return down != edges_.end() ? down->timeMs : nowMs;
}

std::int32_t StraightKey::upMs(std::int32_t nowMs) const {
    // The search runs from the back, so the last up edge wins.
    const auto up =
        std::ranges::find_if(edges_.rbegin(), edges_.rend(), [](const KeyEdge& e) { return !e.down; });
    return up != edges_.rend() ? up->timeMs : nowMs;
}
