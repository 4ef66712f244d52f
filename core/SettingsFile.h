// The settings file's text: eleven values, one a line, each line read on its own as a
// whole integer or a whole decimal real (locale-independent; an integer past 32 bits is
// clamped), written as "%d\n" and "%f\n". Pure functions plus a save that never half-writes.
#pragma once

#include <optional>
#include <string>

#include "core/ErrorOr.h"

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

// Reads line n as the n-th value. A line that is not a number of its value's kind (a
// real on an integer line, text, infinity, nothing) leaves that value at its default;
// the other lines are read all the same. Lines past the eleventh are not looked at.
SettingsValues parseSettings(const std::string& text);

// The eleven lines, each ended by a line feed.
std::string formatSettings(const SettingsValues& values);

// The whole file, or nothing when it does not exist. A file that exists but cannot be
// read gives the text that could be read (possibly empty).
std::optional<std::string> readSettingsFile(const std::string& path);

// Puts `contents` in the file (core/FileReplace: whole or not at all, through a link to its
// target) unless it already holds exactly that, so an unchanged file in a folder that cannot
// be written costs nothing. On failure the reason (replaceFile's).
ErrorOr<void> saveSettingsFile(const std::string& path, const std::string& contents);
