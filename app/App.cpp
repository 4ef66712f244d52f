// The App: construction from the data folder, the frame's order, mode switching and
// the one place where the board's actions change the program.
#include "app/App.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "app/WindowPlace.h"
#include "core/FileReplace.h"
#include "core/PlainText.h"
#include "core/Text.h"
#include "core/Millis.h"
#include "core/SettingsFile.h"

namespace {

constexpr double drawSpeedStep = 0.5;
constexpr int volumeStep = 10;  // % a press of F7 or F8
constexpr int saveAttempts = 2;
// The decoder's readout.
constexpr int smallFontSize = scoreSmallFontSize;
constexpr kit::FontWeight smallFontWeight = kit::FontWeight::regular;
constexpr kit::FontEdges smallFontEdges = kit::FontEdges::antiAliased;

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The next whole step that way, within the range: a hand-written 75 steps to 70 or 80.
int steppedVolume(int volume, int direction) {
    const int next =
        direction < 0 ? (volume - 1) / volumeStep * volumeStep : (volume / volumeStep + 1) * volumeStep;
    return std::clamp(next, minVolume, maxVolume);
}

std::int64_t unixNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

App::App(const std::filesystem::path& base, const KeptFiles& kept, PreferencesFile preferences,
         unsigned randomSeed)
    : files_(kept),
      assets_(Assets::load(base)),
      tone_(base),
      random_(randomSeed),
      preferencesFile_(std::move(preferences)) {
    // What a save killed half way left behind; the file itself is whole.
    clearStaleTemporary(kept.settings.string());
    clearStaleTemporary(kept.preferences.string());
    loadSettings();
    loadPreferences();
    log_ = std::make_unique<PracticeLog>(kept.history.string(), settings_, mode_,
                                         preferences_.adaptive);
    smallFont_ = FontId{kit::createFont("", smallFontSize, smallFontWeight, smallFontEdges)};
    scoreFont_ = FontId{kit::createFont("", scoreFontSize, smallFontWeight, smallFontEdges)};
    keep_.join(kept.settings.string(), [this] { return saveSettings(); });
    keep_.join(kept.preferences.string(), [this] { return savePreferences(); });
    // The history says what went wrong in a line of its own as it happens.
    keep_.join(kept.history.string(), [this]() -> ErrorOr<void> {
        if (closeLog()) return {};
        return Error{"the session in progress was not written"};
    });
    panel_ = std::make_unique<ControlPanel>(*this);
    // The tone hears of the key's edges as they happen; the mode and the log read them per frame.
    key_.setListener([this](const KeyEdge& e) { e.down ? tone_.openUserGate() : tone_.closeUserGate(); });
    kit::setInputWatch([this](const kit::InputEvent& e) { watchInput(e); });
}

App::~App() {
    kit::setInputWatch({});
    panel_.reset();
    modeState_.emplace<OscillatorMode>();
    Assets::releaseAll();
}

void App::loadSettings() {
    const std::string file = files_.settings.string();
    SettingsValues values;
    if (std::optional<std::string> text = readSettingsFile(file)) {
        values = parseSettings(*text);
    } else {
        // First run: leave a file with the defaults; without a config folder nothing is written
        // (and the save at the end says so).
        static_cast<void>(saveSettingsFile(file, formatSettings(values)));
    }
    settings_ = Settings::fromValues(values);
    tone_.setWaveform(settings_.waveform);
    tone_.setPitch(settings_.toneHz);
}

ErrorOr<void> App::saveSettings() const {
    const std::string text = formatSettings(settings_.toValues());
    const std::string file = files_.settings.string();
    ErrorOr<void> saved = saveSettingsFile(file, text);
    for (int attempt = 1; attempt < saveAttempts && saved.isError(); ++attempt)
        saved = saveSettingsFile(file, text);
    return saved;
}

void App::loadPreferences() {
    // A damaged or missing file reads as the defaults; the file itself is left as it is, and
    // the user told which lines were passed over.
    const std::string note = passedOverNote(files_.preferences.string(), preferencesFile_.passedOver());
    if (!note.empty()) std::fprintf(stderr, "velkaro: %s\n", note.c_str());
    preferences_ = preferencesFile_.values();
    key_.rebind(parseKeyBindings(preferences_.keys).sources, kit::millis());
    tone_.setDemoInterval(preferences_.sound.demoInterval);
    applySound();
}

bool App::soundKeyStep(KeyCommand command, HoldRepeat& repeat) {
    // Read through the mode, as the board's rows read theirs.
    const KeyContext context = modeContext(mode_);
    const std::int32_t now = kit::millis();
    if (commandPressedIn(input_, KeyContext::everywhere, context, command)) {
        repeat.start(now);
        return true;
    }
    if (!commandHeldIn(input_, KeyContext::everywhere, context, command)) {
        repeat.stop();
        return false;
    }
    return repeat.due(now);
}

void App::updateSound() {
    SoundPreferences& sound = preferences_.sound;
    const SoundPreferences before = sound;
    if (soundKeyStep(KeyCommand::volumeDown, quieter_)) sound.volume = steppedVolume(sound.volume, -1);
    if (soundKeyStep(KeyCommand::volumeUp, louder_)) sound.volume = steppedVolume(sound.volume, +1);
    if (commandPressedIn(input_, KeyContext::everywhere, modeContext(mode_), KeyCommand::mute))
        sound.muted = !sound.muted;
    if (sound != before) applySound();
    soundToSave_ = soundToSave_ || sound != before;
    // Saved once the step keys are let go, not at every step of a hold.
    if (soundToSave_ && !quieter_.holding() && !louder_.holding()) {
        soundToSave_ = false;
        static_cast<void>(savePreferences());
    }
}

// F11 switches full screen; the window's size and place, as the user leaves them, are kept
// for the next start (saved with the rest at the end, and at once on F11).
void App::updateWindow() {
    const bool switched = commandPressed(input_, KeyContext::everywhere, KeyCommand::fullscreen);
    if (switched) kit::setFullscreen(!kit::isFullscreen());
    preferences_.window = keptOf(kit::windowPlacement(), preferences_.window);
    if (switched) static_cast<void>(savePreferences());
}

void App::watchInput(const kit::InputEvent& e) {
    // While F2's prompt is open its keys and buttons are the prompt's: the key stays up.
    if (chooser_.isOpen()) return;
    int x = 0, y = 0;
    kit::getMousePosition(x, y);
    key_.feed(e, x);
}

ErrorOr<void> App::savePreferences() {
    TRY(preferencesFile_.save(preferences_));
    return {};
}

double App::drawSpeed() const {
    return mode_ == Mode::randomSend ? settings_.sendDrawSpeed : settings_.drawSpeed;
}

bool App::sendRunning() const {
    const RandomSendMode* send = modeAs<RandomSendMode>();
    return send && send->running();
}

bool App::sendEditable() const {
    if (const CopyMode* copy = modeAs<CopyMode>()) return !copy->playing();
    if (const EchoMode* echo = modeAs<EchoMode>()) return !echo->running();
    const RandomSendMode* send = modeAs<RandomSendMode>();
    return !send || !send->hasText();
}

int App::tapeMarkCount() const {
    if (const TapeMode* tape = modeAs<TapeMode>()) return 1 + static_cast<int>(tape->marks().size());
    if (const RandomSendMode* send = modeAs<RandomSendMode>())
        return 1 + static_cast<int>(send->keyedMarks().size());
    return 0;
}

bool App::busy() const {
    // The tape and note pen run a second after keying, and the decoder tells the last
    // character two dots after it: a while longer than both.
    const double settleMs = 1000.0 + 3.0 * log_->decoder().dotMs();
    const CopyMode* copy = modeAs<CopyMode>();
    const EchoMode* echo = modeAs<EchoMode>();
    return sendRunning() || (copy && copy->playing()) || (echo && echo->running()) || tone_.wanted() || millis::between(kit::millis(), lastEdgeMs_) < settleMs;
}

bool App::closeLog() {
    if (RandomSendMode* send = currentAs<RandomSendMode>()) send->endTry(TryEnd::programClosed);
    // A text being copied as the program closes is judged as far as it was sent.
    if (CopyMode* copy = currentAs<CopyMode>()) {
        copy->judge(kit::millis());
        if (copy->takeJudged()) recordCopy(*copy);
    }
    if (EchoMode* echo = currentAs<EchoMode>()) {
        echo->leave(tone_);
        if (echo->takeFinished()) recordEcho(*echo);
    }
    return log_->close(kit::millis());
}

DecoderOptions App::scoringOptions(const RandomSendMode& send) const {
    // Read in the text's own alphabet: ABC or Kana pressed during a text is for the next.
    return DecoderOptions{settings_.speedCpm, send.latinText() ? Alphabet::latin : Alphabet::kana,
                          preferences_.adaptive};
}

void App::tryStarted(const RandomSendMode& send, int id) {
    lastTry_ = id;
    scorer_.begin(scoringOptions(send));
    log_->tryStarted(id, kit::millis(), settings_);
}

void App::tryEnded(RandomSendMode& send, int id, TryEnd why) {
    TextScore score = scorer_.finish(send);
    const bool shown = why == TryEnd::ranOut || why == TryEnd::stopped;
    if (shown && score.charsTotal > 0) {
        card_ = score;
        cardScroll_ = 0;
    }
    log_->tryEnded(id, std::move(score), kit::millis());
}

bool App::closesCard(const kit::InputEvent& e) const {
    if (!goesDown(e)) return false;
    // A late last mark or a bounce of the straight key must not throw the card away.
    return !key_.keys(e, input_.mouseX()) &&
           commandOf(KeyContext::resultCard, inputKey::anyButStraightKey) == KeyCommand::closeCard;
}

bool App::updateOverlays() {
    // The card closes and the key or click goes on to do what it does.
    if (card_ &&
        std::ranges::any_of(input_.events(), [this](const kit::InputEvent& e) { return closesCard(e); }))
        card_.reset();
    // The wheel scrolls a long sent text on the card, not the tape under it.
    if (card_) {
        const int notches = input_.wheelNotches();
        cardScroll_ = std::clamp(cardScroll_ - notches, 0,
                                 std::max(0, resultCardScrollLimit(*card_, settings_.speedCpm, scoreFont_)));
        input_.dropWheel();
    }
    if (page_ != Page::none) {
        const KeyContext keys = page_ == Page::help ? KeyContext::helpPage : KeyContext::progressPage;
        if (commandPressed(input_, keys, KeyCommand::closePage)) {
            page_ = Page::none;
            return true;  // the Escape that closes the page does not also stop a text
        }
    }
    if (commandPressed(input_, KeyContext::everywhere, KeyCommand::showHelp)) page_ = Page::help;
    if (commandPressed(input_, KeyContext::everywhere, KeyCommand::showProgress)) {
        constexpr std::int64_t monthMs = 30LL * 24 * 60 * 60 * 1000;
        progress_ = progressData(log_->history(), unixNowMs() - monthMs);
        if (const std::optional<CharWeights> sending = drillWeights(false), copying = drillWeights(true);
            sending) {
            progress_.weightsOn = true;
            progress_.sendWeights = sending->heavy();
            progress_.copyWeights = copying->heavy();
        }
        page_ = Page::progress;
    }
    return false;
}

void App::takeInput() {
    input_.beginFrame();
    key_.beginFrame(input_, kit::millis());
}

bool App::runKeyChooser() {
    if (!chooser_.isOpen()) {
        if (!commandPressed(input_, KeyContext::everywhere, KeyCommand::chooseKey)) return false;
        chooser_.open(sourcesLabel(key_.sources()));
        key_.letGo(kit::millis());
        return true;
    }
    const KeyChooser::Step step = chooser_.update(input_);
    if (step.outcome == KeyChooser::Outcome::chosen) {
        // Held as it was chosen: it keys from its next press.
        key_.rebind({step.source}, kit::millis());
        preferences_.keys = bindingNames(key_.sources());
        // Saved now, not only at shut-down: the choice survives a crash. A save that fails is
        // tried again at the end, which tells the user.
        static_cast<void>(savePreferences());
    }
    return true;
}

void App::update() {
    // While F2's prompt is open no key or button does anything else; the straight key is up
    // (the prompt let it go), and the modes go on with no input at all. Only the key's edges
    // move the user's gate, so an action may silence a held key until its next press.
    static const FrameInput noInput;
    const bool choosing = runKeyChooser();
    const bool overlayClosed = !choosing && updateOverlays();

    // While an echo answer is being keyed the board takes nothing: a slip of the hand on the
    // keyboard or the mouse cannot stop the run.
    const EchoMode* echoing = modeAs<EchoMode>();
    if (!choosing && !overlayClosed && !(echoing && echoing->keying())) panel_->update(input_, *this);

    // Read after the board: a mode it just entered runs in this same frame.
    const ModeFrame frame{choosing ? noInput : input_,
                          settings_,
                          drawSpeed(),
                          kit::millis(),
                          key_.held(),
                          key_.pressed(),
                          key_.released(),
                          key_.downMs(kit::millis()),
                          key_.upMs(kit::millis()),
                          key_.edges(),
                          demoOn_,
                          tone_};
    std::visit(Overloaded{[](OscillatorMode&) {}, [](CopyMode&) {}, [](EchoMode&) {},
                          [&frame](auto& mode) { mode.update(frame); }},
               modeState_);
    if (CopyMode* copy = currentAs<CopyMode>()) {
        // Typing and Return are the page's while one is open, and the Escape that closed one
        // does not also stop the text.
        const bool covered = choosing || overlayClosed || page_ != Page::none;
        const ModeFrame copyFrame{covered ? noInput : input_, frame.settings, frame.drawSpeed, frame.nowMs,
                                  frame.keyHeld, frame.keyPressed, frame.keyReleased, frame.keyDownMs,
                                  frame.keyUpMs, frame.keyEdges, frame.demoOn, frame.tone};
        const CopyMode::Request request = copy->update(copyFrame);
        if (request != CopyMode::Request::none) startCopyText(request == CopyMode::Request::nextLesson);
        if (!covered) updateCopy(*copy);
        if (copy->takeJudged()) recordCopy(*copy);
    }
    if (EchoMode* echo = currentAs<EchoMode>()) {
        const bool covered = choosing || overlayClosed || page_ != Page::none;
        const ModeFrame echoFrame{covered ? noInput : input_, frame.settings, frame.drawSpeed, frame.nowMs,
                                  frame.keyHeld, frame.keyPressed, frame.keyReleased, frame.keyDownMs,
                                  frame.keyUpMs, frame.keyEdges, frame.demoOn, frame.tone};
        if (echo->update(echoFrame) == EchoMode::Request::newRun) startEchoRun();
        if (echo->takeFinished()) recordEcho(*echo);
    }

    // A text with the demo on, or copy or echo practice: its first mark starts on a settled clock.
    tone_.keepAwake((demoOn_ && !sendEditable()) || mode_ == Mode::copy || mode_ == Mode::echo);
    if (RandomSendMode* send = currentAs<RandomSendMode>()) scorer_.follow(*send);

    // After the mode: a tape it just cleared counts in this frame.
    log_->frame(key_.edges(), frame.nowMs, mode_, settings_);
    // Clearing the page clears what was read on it; on the tape the characters go with their marks.
    const bool pageCleared = !choosing && commandHeld(input_, modeContext(mode_), KeyCommand::clearPage);
    if (pageCleared) decoded_.clear();
    // An emptied page or tape says again how to begin, until the key goes down.
    if (pageCleared || (!choosing && commandHeld(input_, modeContext(mode_), KeyCommand::clearTape)))
        keyedOnPage_ = false;
    if (key_.held() || !key_.edges().empty()) keyedOnPage_ = true;
    decoded_.add(log_->takeNew());
    // Each mode starts a clean page, after what the mode left read its last character.
    if (mode_ != pageMode_) {
        decoded_.clear();
        pageMode_ = mode_;
    }
    for (const KeyEdge& e : key_.edges()) lastEdgeMs_ = e.timeMs;
    if (key_.held()) lastEdgeMs_ = frame.nowMs;
    if (!choosing && commandPressed(input_, KeyContext::everywhere, KeyCommand::showDecoder)) {
        preferences_.decoderShown = !preferences_.decoderShown;
        static_cast<void>(savePreferences());
    }
    if (!choosing) {
        updateSound();
        updateWindow();
    } else {
        quieter_.stop();
        louder_.stop();
    }
}

void App::drawDecoded() const {
    if (!preferences_.decoderShown) return;
    const Decoder& decoder = log_->decoder();
    switch (mode_) {
        case Mode::oscillator:
            decoded_.drawPage();
            break;
        case Mode::note:
            decoded_.drawNoteStrip(decoder, smallFont_);
            return;  // its readout is in the strip
        case Mode::tape:
            decoded_.drawUnderTape(modeAs<TapeMode>()->marks());
            break;
        case Mode::randomSend:
            decoded_.drawBesideKeyed(modeAs<RandomSendMode>()->keyedMarks());
            break;
        case Mode::copy:
        case Mode::echo:
            return;  // the page is the answer's
    }
    decoded_.drawReadout(decoder, smallFont_);
}

void App::draw() {
    kit::drawImage(0, 0, assets_.background.handle, true);
    std::visit(Overloaded{[](OscillatorMode&) {}, [this](NoteMode& note) { note.draw(key_.held()); },
                          [](TapeMode& tape) { tape.draw(); },
                          [this](RandomSendMode& send) { send.draw(settings_.blind, assets_.labelFont); },
                          [this](CopyMode& copy) {
                              drawCopy(copy, copyHeading(), kit::millis(), Pen{scoreFont_, scoreFontSize},
                                       Pen{smallFont_, scoreSmallFontSize});
                          },
                          [this](EchoMode& echo) {
                              drawEcho(echo, copyHeading(), sourcesLabel(key_.sources()), settings_.speedCpm,
                                       Pen{scoreFont_, scoreFontSize},
                                       Pen{smallFont_, scoreSmallFontSize});
                          }},
               modeState_);
    drawDecoded();
    const bool freePractice = mode_ == Mode::oscillator || mode_ == Mode::note || mode_ == Mode::tape;
    if (freePractice && !keyedOnPage_ && page_ == Page::none)
        drawStartHint(sourcesLabel(key_.sources()), scoreFont_);
    if (card_) drawResultCard(*card_, settings_.speedCpm, scoreFont_, smallFont_, {}, cardScroll_);
    if (page_ == Page::progress) drawProgressPage(progress_, scoreFont_, smallFont_);
    if (page_ == Page::help) drawHelpPage(sourcesLabel(key_.sources()), mode_, scoreFont_, smallFont_);
    kit::drawImage(practiceAreaWidth, 0, assets_.board.handle,
                   true);  // the board starts where the practice area ends
    panel_->draw(assets_, *this);
    // Copy's and echo's board has the material where the note would be; their pages tell the keys.
    if (mode_ != Mode::copy && mode_ != Mode::echo) drawKeyNote(sourcesLabel(key_.sources()), smallFont_);
    if (preferences_.sound.muted) drawMutedNote(smallFont_);
    chooser_.draw();
}

void App::setMode(Mode target) {
    if (target == mode_) return;
    const bool leavingSend = mode_ == Mode::randomSend;
    if (RandomSendMode* send = currentAs<RandomSendMode>()) send->endTry(TryEnd::modeLeft);
    if (CopyMode* copy = currentAs<CopyMode>()) {
        // A text left half copied is judged as far as it was sent, and kept.
        copy->judge(kit::millis());
        if (copy->takeJudged()) recordCopy(*copy);
        copy->leave(tone_);
    }
    if (EchoMode* echo = currentAs<EchoMode>()) {
        // A run left half way is scored as far as it went, and kept.
        echo->leave(tone_);
        if (echo->takeFinished()) recordEcho(*echo);
    }
    card_.reset();
    mode_ = target;
    keyedOnPage_ = false;
    const std::int32_t now = kit::millis();
    // In copy practice the printing keys type: only the straight key's other keys and buttons key.
    key_.setTyping(target == Mode::copy);
    kit::acceptText(target == Mode::copy);
    switch (target) {
        case Mode::oscillator:
            modeState_.emplace<OscillatorMode>();
            break;
        case Mode::note:
            modeState_.emplace<NoteMode>(assets_.background, now);
            break;
        case Mode::tape:
            modeState_.emplace<TapeMode>(now);
            break;
        case Mode::randomSend:
            // Its tries number on from the last visit's: an id is one try's in the whole run.
            modeState_.emplace<RandomSendMode>(static_cast<TryListener*>(this), lastTry_);
            break;
        case Mode::copy:
            modeState_.emplace<CopyMode>();
            copyMessage_.clear();
            if (copyMaterial() == Material::file) static_cast<void>(loadUserText());
            break;
        case Mode::echo:
            modeState_.emplace<EchoMode>();
            copyMessage_.clear();
            if (copyMaterial() == Material::file) static_cast<void>(loadUserText());
            break;
    }
    // Wheel turns made in another mode are not the new tape's to scroll.
    input_.dropWheel();

    if (target == Mode::randomSend) {
        // A fresh transmission: nothing running, the demo off, the tone silent.
        demoOn_ = false;
        tone_.silence();
    } else if (leavingSend) {
        tone_.silence();
    }
    panel_->fitMembers(*this);
}

void App::setDrawSpeed(double speed) {
    const double old = drawSpeed();
    const double now = clampDrawSpeed(speed);
    if (RandomSendMode* send = currentAs<RandomSendMode>()) {
        settings_.sendDrawSpeed = now;
        // The text is laid out for one speed: it is laid out again, paused at its start.
        send->rescale(old, now, sendLayout(), tone_);
    } else {
        settings_.drawSpeed = now;
    }
}

void App::apply(const Action& action) {
    RandomSendMode* send = currentAs<RandomSendMode>();
    Settings& s = settings_;
    switch (action.kind) {
        case ActionKind::waveformStep:
            s.waveform = wrapWaveform(static_cast<int>(s.waveform) + action.step);
            tone_.setWaveform(s.waveform);
            break;
        case ActionKind::toneStep:
            s.toneHz = clampToneHz(s.toneHz + action.step);
            tone_.setPitch(s.toneHz);
            break;
        case ActionKind::speedStep:
            if (sendEditable()) s.speedCpm = clampSpeedCpm(s.speedCpm + action.step);
            break;
        case ActionKind::modeStep:
            setMode(wrapMode(static_cast<int>(mode_) + action.step));
            break;
        case ActionKind::playTimeStep:
            if (sendEditable()) s.playMinutes = clampPlayMinutes(s.playMinutes + action.step);
            break;
        case ActionKind::drawSpeedStep:
            setDrawSpeed(drawSpeed() + drawSpeedStep * action.step);
            break;
        case ActionKind::playPause:
            if (send) {
                const std::optional<CharWeights> weights =
                    send->hasText() ? std::nullopt : drillWeights(false);
                send->playPause(sendLayout(weights ? &*weights : nullptr), random_, tone_);
            }
            break;
        case ActionKind::stop:
            if (send) send->stop(tone_);
            break;
        case ActionKind::restart:
            if (send) send->requestRestart(tone_);
            break;
        case ActionKind::toggleDemo:
            tone_.silence();
            demoOn_ = !demoOn_;
            break;
        case ActionKind::chooseLatin:
            s.latin = true;
            break;
        case ActionKind::chooseKana:
            s.latin = false;
            break;
        case ActionKind::toggleNumbers:
            s.numbers = !s.numbers;
            break;
        case ActionKind::toggleSigns:
            s.signs = !s.signs;
            break;
        case ActionKind::toggleWiWe:
            s.wiWe = !s.wiWe;
            break;
        case ActionKind::toggleBlind:
            s.blind = !s.blind;
            break;
        case ActionKind::copyStart:
            if (currentAs<CopyMode>()) copyEnter();
            if (const EchoMode* echo = currentAs<EchoMode>(); echo && !echo->running()) startEchoRun();
            break;
        case ActionKind::copyStop:
            if (CopyMode* copy = currentAs<CopyMode>()) copy->stop(kit::millis(), tone_);
            if (EchoMode* echo = currentAs<EchoMode>()) echo->finish(tone_);
            break;
        case ActionKind::materialStep:
            if (sendEditable()) stepMaterial(action.step);
            break;
        case ActionKind::lessonStep:
            if (sendEditable())
                preferences_.copy.lesson = clampKochLesson(copyAlphabet(), copyChoice().lesson + action.step);
            break;
        case ActionKind::effectiveSpeedStep:
            if (sendEditable())
                preferences_.copy.effectiveCpm =
                    std::clamp(copyChoice().effectiveCpm + action.step, Settings::minSpeedCpm, s.speedCpm);
            break;
        case ActionKind::toggleAdaptive:
            preferences_.drillAdaptive = !preferences_.drillAdaptive;
            break;
    }
    // A material or alphabet brings its own rows and buttons.
    if (action.kind == ActionKind::materialStep) panel_->fitMembers(*this);
}

// ---- copy practice ----------------------------------------------------------------

Material App::copyMaterial() const {
    return materialFromName(preferences_.copy.material).value_or(Material::koch);
}

CopyChoice App::copyChoice() const {
    const Alphabet alphabet = copyAlphabet();
    const int lesson = clampKochLesson(alphabet, preferences_.copy.lesson);
    return CopyChoice{copyMaterial(), lesson, std::clamp(preferences_.copy.effectiveCpm, Settings::minSpeedCpm, settings_.speedCpm)};
}

bool App::loadUserText() {
    const std::string& path = preferences_.copy.textFile;
    if (path.empty()) {
        copyMessage_ = _("No text file is set: give text_file in [copy] of preferences.ini");
        return false;
    }
    ErrorOr<UserText> read = readUserText(path);
    if (read.isError()) {
        char line[512];
        std::snprintf(line, sizeof line, _("Your text cannot be used: %s"), read.error().message.c_str());
        copyMessage_ = line;
        return false;
    }
    UserText text = std::move(read).value();
    if (!text.leftOut.empty()) {
        std::string chars;
        for (const std::string& c : text.leftOut) chars += (chars.empty() ? "" : " ") + c;
        std::fprintf(stderr, "velkaro: %s: left out what Morse cannot send: %s\n", path.c_str(), chars.c_str());
    }
    // The same file read again goes on where it was; another starts at its top.
    if (!userText_ || userText_->lines.size() != text.lines.size()) filePlace_ = {};
    userText_ = std::move(text);
    return true;
}

void App::stepMaterial(int step) {
    const auto count = static_cast<int>(std::size(allMaterials));
    const int next = ((static_cast<int>(copyMaterial()) + step) % count + count) % count;
    const Material material = allMaterials[next];
    copyMessage_.clear();
    // A text that cannot be read leaves the material as it was, and says why.
    if (material == Material::file && !loadUserText()) return;
    preferences_.copy.material = std::string(materialName(material));
}

void App::copyEnter() {
    CopyMode* copy = currentAs<CopyMode>();
    if (!copy) return;
    if (const CopyMode::Request request = copy->enter(kit::millis()); request != CopyMode::Request::none)
        startCopyText(request == CopyMode::Request::nextLesson);
}

void App::startCopyText(bool nextLesson) {
    CopyMode* copy = currentAs<CopyMode>();
    if (!copy) return;
    const Alphabet alphabet = copyAlphabet();
    if (nextLesson) {
        preferences_.copy.lesson = clampKochLesson(alphabet, copyChoice().lesson + 1);
        // A lesson earned is kept now, not only at the end: it survives a crash. A save that
        // fails is tried again at the end, which tells the user.
        static_cast<void>(savePreferences());
    }
    const Material material = materialToDraw();
    const CopyChoice choice = copyChoice();
    const MaterialChoice drawn = drawnMaterial(material);
    const int characters = choice.effectiveCpm * settings_.playMinutes;
    const std::optional<CharWeights> weights = drillWeights(true);
    DrillText text = composeText(drawn, characters, random_, &filePlace_, weights ? &*weights : nullptr);
    copy->setKochLesson(material == Material::koch ? std::optional<int>(choice.lesson) : std::nullopt);
    const std::int32_t now = kit::millis();
    copy->start(std::move(text), farnsworthSpacing(settings_.speedCpm, choice.effectiveCpm), choice.effectiveCpm,
                now, tone_);
    log_->copyStarted(now, settings_);
}

Material App::materialToDraw() {
    const Material material = copyMaterial();
    if (material != Material::file || loadUserText()) {
        copyMessage_.clear();
        return material;
    }
    // The file went away or broke since it was chosen: the lessons instead, and why.
    preferences_.copy.material = std::string(materialName(Material::koch));
    panel_->fitMembers(*this);
    return Material::koch;
}

MaterialChoice App::drawnMaterial(Material material) {
    MaterialChoice drawn{material, copyAlphabet(), copyChoice().lesson, {}, nullptr};
    if (material == Material::groups) drawn.groupPool = RandomSendMode::poolIndices(settings_);
    if (material == Material::file) drawn.userText = &*userText_;
    return drawn;
}

void App::startEchoRun() {
    EchoMode* echo = currentAs<EchoMode>();
    if (!echo) return;
    const Material material = materialToDraw();
    const CopyChoice choice = copyChoice();
    // Enough characters for a run's items whatever their length.
    constexpr int characters = static_cast<int>(EchoMode::itemsPerRun) * 8;
    // An echo run is keyed: it chases what the hand gets wrong.
    const std::optional<CharWeights> weights = drillWeights(false);
    DrillText text =
        composeText(drawnMaterial(material), characters, random_, &filePlace_, weights ? &*weights : nullptr);
    const std::int32_t now = kit::millis();
    echo->start(std::move(text.items), text.alphabet, farnsworthSpacing(settings_.speedCpm, choice.effectiveCpm),
                settings_.speedCpm, choice.effectiveCpm,
                DecoderOptions{settings_.speedCpm, text.alphabet, preferences_.adaptive}, now, tone_);
    if (echo->running()) log_->echoStarted(now, settings_);
}

void App::recordEcho(const EchoMode& echo) {
    if (!echo.score()) return;
    EchoRecord record;
    for (const EchoMode::Try& t : echo.tries()) {
        std::string item, keyed;
        for (const std::string& label : EchoMode::labelsOf(echo.items()[t.item])) item += plainText(label);
        for (const std::string& label : t.read) keyed += plainText(label);
        record.tries.push_back({std::move(item), std::move(keyed), t.right});
    }
    record.score = *echo.score();
    record.effectiveCpm = echo.effectiveCpm();
    const Material material = copyMaterial();
    if (material == Material::koch) record.lesson = copyChoice().lesson;
    record.material = std::string(materialName(material));
    log_->echoEnded(std::move(record), kit::millis());
}

void App::updateCopy(CopyMode& copy) {
    if (copy.phase() != CopyMode::Phase::judged || !copy.score()) return;
    if (const int notches = input_.wheelNotches()) {
        int rows = 0;
        layOutResult(*copy.score(), copy, 0, &rows);
        copy.scrollResult(-notches, rows - 1);
    }
    // A click on a sent character sounds it again, unless the left button is the straight key.
    const bool leftKeys = std::ranges::any_of(key_.sources(), [](const KeySource& s) {
        return s.kind == KeySource::Kind::mouseButton && s.code == kit::mouseLeft;
    });
    if (leftKeys || !input_.buttonPressed(kit::mouseLeft) || !overPracticeArea(input_.mouseX())) return;
    if (const std::optional<std::size_t> sent = sentCharacterAt(copy, input_.mouseX(), input_.mouseY()))
        copy.soundAgain(*sent, kit::millis(), tone_);
}

void App::recordCopy(const CopyMode& copy) {
    if (!copy.score()) return;
    const CopyScore& score = *copy.score();
    CopyRecord record;
    // What was sent: the characters judged, an item's together.
    const auto& played = copy.schedule().characters;
    std::size_t item = 0;
    for (const CopyCharResult& c : score.chars) {
        if (c.sentIndex < 0) continue;
        const PlayedCharacter& p = played[static_cast<std::size_t>(c.sentIndex)];
        if (!record.sentText.empty() && p.item != item) record.sentText += ' ';
        item = p.item;
        record.sentText += plainText(characterLabel(p.charIndex));
    }
    record.typedText = copy.answer().text();
    record.charsTotal = score.charsTotal;
    record.charsRight = score.charsRight;
    record.effectiveCpm = copy.effectiveCpm();
    record.lesson = copy.kochLesson();
    record.material = std::string(materialName(copyMaterial()));
    for (const CopyCharResult& c : score.chars) {
        record.chars.push_back(c.result);
        record.responseMs.push_back(c.responseMs);
    }
    log_->copyEnded(std::move(record), kit::millis());
}

CopyHeading App::copyHeading() const {
    CopyHeading heading;
    const CopyMode* copy = modeAs<CopyMode>();
    const CopyChoice choice = copyChoice();
    // While a text exists the heading is the text's, whatever the board says now.
    const bool ownText = copy && copy->phase() != CopyMode::Phase::idle;
    const Material material = copyMaterial();
    char line[512];
    if (ownText ? copy->kochLesson().has_value() : material == Material::koch) {
        const int lesson = ownText ? *copy->kochLesson() : choice.lesson;
        std::string chars;
        for (int c : kochCharacters(ownText ? copy->text().alphabet : copyAlphabet(), lesson))
            chars += (chars.empty() ? "" : " ") + characterLabel(c);
        std::snprintf(line, sizeof line, _("Koch lesson %d: %s"), lesson, chars.c_str());
        heading.title = line;
    } else {
        static constexpr const char* titles[] = {N_("Koch lessons"), N_("Random groups"), N_("Common words"),
                                                 N_("Callsigns"), N_("Abbreviations and Q codes"),
                                                 N_("Your own text")};
        heading.title = _(titles[static_cast<std::size_t>(material)]);
        if (material == Material::file && !preferences_.copy.textFile.empty())
            heading.title += ": " + std::filesystem::path(preferences_.copy.textFile).filename().string();
    }
    // An echo run is its items: no play time.
    if (mode_ == Mode::echo)
        std::snprintf(line, sizeof line, _("%d chars/min, effective %d chars/min"), settings_.speedCpm,
                      choice.effectiveCpm);
    else
        std::snprintf(line, sizeof line, _("%d chars/min, effective %d chars/min, %d min"), settings_.speedCpm,
                      choice.effectiveCpm, settings_.playMinutes);
    heading.detail = line;
    heading.message = copyMessage_;
    heading.kana = copyAlphabet() == Alphabet::kana &&
                   (material == Material::koch || material == Material::groups);
    return heading;
}

// ---- drills that chase weak characters --------------------------------------------

std::optional<CharWeights> App::drillWeights(bool copying) const {
    if (!preferences_.drillAdaptive) return std::nullopt;
    // Sending is keyed (along with a text the program makes, or back after it); copying,
    // typed from a text it plays.
    static constexpr std::span<const Mode> sending = sendingModes;
    static constexpr Mode copied[] = {Mode::copy};
    constexpr std::int64_t dayMs = 24LL * 60 * 60 * 1000;
    const std::int64_t since = unixNowMs() - weightWindowDays * dayMs;
    const std::vector<CharMisses> record = log_->history().charMisses(
        since, copying ? std::span<const Mode>(copied) : sending);
    return CharWeights::fromRecords(record);
}
