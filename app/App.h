// The program: owns the settings, the pictures, the side tone, the current practice
// mode and the board; runs one frame's logic and drawing; applies every change the
// board asks for in one place (apply).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "app/CopyView.h"
#include "app/DecoderView.h"
#include "app/EchoView.h"
#include "app/FilePlaces.h"
#include "app/HelpPage.h"
#include "app/KeyChooser.h"
#include "app/PracticeLog.h"
#include "app/ScoreViews.h"
#include "app/TextScorer.h"
#include "audio/SideTone.h"
#include "core/Assets.h"
#include "core/Preferences.h"
#include "core/SaveStep.h"
#include "core/Settings.h"
#include "drill/Weights.h"
#include "input/FrameInput.h"
#include "input/KeyBindings.h"
#include "input/StraightKey.h"
#include "modes/CopyMode.h"
#include "modes/EchoMode.h"
#include "modes/NoteMode.h"
#include "modes/OscillatorMode.h"
#include "modes/RandomSendMode.h"
#include "modes/TapeMode.h"
#include "panel/BoardModel.h"
#include "panel/ControlPanel.h"
#include "panel/HoldRepeat.h"

// Where the program's files are under a data folder of its own (KeptFiles::under).
namespace paths {
inline constexpr const char* settingsFile = "config/config.dat";
inline constexpr const char* preferencesFile = "config/preferences.ini";
inline constexpr const char* historyFile = "config/history.db";
inline constexpr const char* iconFile = "resource/icon.png";
}  // namespace paths

using ModeState = std::variant<OscillatorMode, NoteMode, TapeMode, RandomSendMode, CopyMode, EchoMode>;

class App final : public BoardModel, private TryListener {
public:
    // Loads pictures and tone samples from under `base` ("" = the working folder), and the
    // settings and history from `kept`; writes a settings file with the defaults when there
    // is none. The preferences come read (by main, once a run: the language was chosen from
    // them before the App is made). A temporary file a killed save left beside a settings
    // file is removed, and the lines of preferences.ini passed over are named on stderr.
    App(const std::filesystem::path& base, const KeptFiles& kept, PreferencesFile preferences,
        unsigned randomSeed);
    // Saves nothing: whoever ends the session runs saveKept() first.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Takes this frame's input from the kit (after kit::processMessages).
    void takeInput();
    // One frame's logic: F2's prompt, straight key and tone, board, mode.
    void update();
    // One frame's picture (without presenting it); the note page takes this frame's ink.
    void draw();
    // Writes the settings file (config.dat) unless it already holds them; on failure why it
    // could not be written.
    ErrorOr<void> saveSettings() const;
    // Writes into preferences.ini what the program changed since it last read or wrote the
    // file (nothing needed is no failure); on failure why it was not written.
    ErrorOr<void> savePreferences();
    // Everything the program keeps, saved in one step: the settings, then the preferences.
    // Owners of more kept data join it.
    SaveStep& keep() { return keep_; }
    // Runs that step and touches nothing but files, so it is safe with the display gone; the
    // parts that could not be saved, with their reasons.
    std::vector<Unsaved> saveKept() { return keep_.run(); }

    // BoardModel.
    const Settings& settings() const override { return settings_; }
    Mode mode() const override { return mode_; }
    double drawSpeed() const override;
    bool sendRunning() const override;
    bool sendEditable() const override;
    bool demoOn() const override { return demoOn_; }
    bool drillAdaptive() const override { return preferences_.drillAdaptive; }
    CopyChoice copyChoice() const override;
    void apply(const Action& action) override;

    void setMode(Mode mode);

    // Narrow views for the frame loop, tests and benchmarks.
    const FrameInput& input() const { return input_; }
    const StraightKey& straightKey() const { return key_; }
    // F2's prompt is open: it takes every key and button press.
    bool choosingKey() const { return chooser_.isOpen(); }
    const KeyChooser& keyChooser() const { return chooser_; }
    const Preferences& preferences() const { return preferences_; }
    const PracticeLog& practiceLog() const { return *log_; }
    const DecoderView& decoderView() const { return decoded_; }
    // The session in progress is read and saved, and no more are kept; part of keep().
    // False when history is on and the session could not be written.
    bool closeLog();
    // Something moves or waits on the clock (a running text, a sounding tone, the pen or the
    // decoder just after keying): the frames must keep their full rate.
    bool busy() const;
    const SideTone& tone() const { return tone_; }
    const Assets& assets() const { return assets_; }
    const ControlPanel& panel() const { return *panel_; }
    std::mt19937& random() { return random_; }
    double dotMs() const { return settings_.dotMs(); }
    double dotPixels() const { return ::dotPixels(settings_.dotMs(), drawSpeed()); }
    // The current mode's object, or null when another mode is current.
    template <class M>
    const M* modeAs() const {
        return std::get_if<M>(&modeState_);
    }
    // Keyed marks alive in the tape or random send, plus their list's head.
    int tapeMarkCount() const;
    // Random send's keying as read and judged for the labels and the card.
    const TextScorer& textScorer() const { return scorer_; }
    // The result card of the random-send try just ended, while it is shown.
    const std::optional<TextScore>& resultCard() const { return card_; }
    // F3's progress page is over the practice area.
    bool progressShown() const { return page_ == Page::progress; }
    // F1's page of the keys is over the practice area.
    bool helpShown() const { return page_ == Page::help; }
    // What copy and echo practice tell above their texts: the material, the speeds, a problem.
    CopyHeading copyHeading() const;

private:
    template <class M>
    M* currentAs() {
        return std::get_if<M>(&modeState_);
    }
    SendLayout sendLayout(const CharWeights* weights = nullptr) const {
        return {settings_, dotMs(), dotPixels(), weights};
    }
    // The weights a new text is drawn by, from copying's record or sending's over the last
    // weightWindowDays; none while the drills do not chase weak characters.
    std::optional<CharWeights> drillWeights(bool copying) const;
    void setDrawSpeed(double speed);
    void loadSettings();
    void loadPreferences();
    // The kit's input watch: each key and button event goes to the straight key as it
    // arrives, which opens and closes the user's gate at once, without waiting for the frame.
    void watchInput(const kit::InputEvent& e);
    // F2's prompt; true while it keeps the keys to itself in this frame.
    bool runKeyChooser();
    DecoderOptions scoringOptions(const RandomSendMode& send) const;
    // TryListener: random send's tries. A try's session begins as it starts; as it ends
    // (ran out, stopped, restarted, laid out anew, left, or the program closes) it is scored
    // once, the score handed to its session, and shown on the result card when it ran out
    // or was stopped and anything was scored.
    void tryStarted(const RandomSendMode& send, int id) override;
    void tryEnded(RandomSendMode& send, int id, TryEnd why) override;
    // The result card and the pages (F1, F3): opened and closed by this frame's input. True
    // when the frame's key went to closing a page, and is not the board's.
    bool updateOverlays();
    // A key or button going down that closes the card: any but the straight key's own.
    bool closesCard(const kit::InputEvent& e) const;
    void drawDecoded() const;
    // F7 / F8 and M: the volume in steps (held, they repeat) and the mute switch, heard at
    // once and saved as the keys are let go.
    void updateSound();
    void updateWindow();
    bool soundKeyStep(KeyCommand command, HoldRepeat& repeat);
    void applySound() { tone_.setVolume(preferences_.sound.volume, preferences_.sound.muted); }

    // Copy practice.
    Material copyMaterial() const;
    Alphabet copyAlphabet() const { return settings_.latin ? Alphabet::latin : Alphabet::kana; }
    // Return or ▶: judges the answer, or starts a new text (the next lesson when offered).
    void copyEnter();
    void startCopyText(bool nextLesson);
    void stepMaterial(int step);
    // Reads the user's text file named in the preferences; false (and the reason shown) when
    // it cannot be used.
    bool loadUserText();
    // A text judged (or ended with the program or the mode) goes to the history.
    void recordCopy(const CopyMode& copy);
    void updateCopy(CopyMode& copy);
    // Echo practice: a run of items from copy's material.
    void startEchoRun();
    void recordEcho(const EchoMode& echo);
    // The material to draw the next text or run from: the board's, or the lessons when the
    // user's text can no longer be read (and the page says why).
    Material materialToDraw();
    // The material as chosen on the board, to draw texts or items from.
    MaterialChoice drawnMaterial(Material material);

    KeptFiles files_;
    SaveStep keep_;
    Settings settings_;
    Assets assets_;
    SideTone tone_;
    std::mt19937 random_;
    FrameInput input_;
    PreferencesFile preferencesFile_;
    Preferences preferences_;  // what the program wants the file to hold
    // Fed by the input watch; its edges go to tone_ at once.
    StraightKey key_;
    KeyChooser chooser_;
    Mode mode_ = Mode::oscillator;
    ModeState modeState_;
    bool demoOn_ = false;
    std::unique_ptr<ControlPanel> panel_;
    std::unique_ptr<PracticeLog> log_;  // made once the settings and preferences are read
    DecoderView decoded_;
    Mode pageMode_ = Mode::oscillator;  // the mode the decoded page belongs to
    std::int32_t lastEdgeMs_ = 0;       // the straight key's last edge (now, while held)
    // The key went down since the practice area was last empty (the mode entered, the page or
    // tape cleared): until then the area says how to begin.
    bool keyedOnPage_ = false;
    FontId smallFont_;
    FontId scoreFont_;  // the result card's and progress page's text
    TextScorer scorer_;
    int lastTry_ = 0;  // the last try random send told of: a later visit numbers on from it
    std::optional<TextScore> card_;
    int cardScroll_ = 0;  // the card's sent text, lines scrolled past
    enum class Page : std::uint8_t { none, help, progress };
    Page page_ = Page::none;  // over the practice area, one at a time
    ProgressData progress_;  // read from the history as the page opens
    std::optional<UserText> userText_;  // the user's own copy material, as last read
    FilePlace filePlace_;               // where the next text of it goes on from
    std::string copyMessage_;           // a problem with the copy material, shown until the next text
    HoldRepeat quieter_;
    HoldRepeat louder_;
    bool soundToSave_ = false;  // the volume changed while its key is still held
};
