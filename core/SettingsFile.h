// The settings file's text: eleven values, one a line, read with scanf's rules for
// "%d" and "%lf" (but locale-independent and without undefined overflow), written
// as "%d\n" and "%f\n". Pure functions plus a file replace that never half-writes.
#pragma once

#include <optional>
#include <string>

// The file's eleven values as they stand in it, before any clamping.
struct SettingsValues {
    int playMinutes = 2;
    double drawSpeed = 1.0;
    int waveform = 0;
    int toneHz = 440;
    int speedCpm = 60;
    double sendDrawSpeed = 1.0;
    int kana = 0;  // the file keeps the kana choice, the App the Latin one
    int numbers = 0;
    int signs = 0;
    int wiWe = 0;
    int blind = 0;
};

// Reads the values in line order; a value that cannot be read keeps its default and,
// when its text cannot be converted, every later read starts at that text.
SettingsValues parseSettings(const std::string& text);

// The eleven lines, each ended by a line feed.
std::string formatSettings(const SettingsValues& values);

// The whole file, or nothing when it does not exist. A file that exists but cannot be
// read gives the text that could be read (possibly empty).
std::optional<std::string> readSettingsFile(const std::string& path);

// Writes a temporary file beside `path` and renames it over `path`, so the file is
// always either the old or the new one. False (old file untouched) on any failure.
bool replaceSettingsFile(const std::string& path, const std::string& contents);
