// Replacing a file of the user's whole: the new text goes to a temporary file beside it,
// onto the disk, and is renamed over it, so whoever reads the file finds the old text or
// the new one, never part of either. A file that is a symbolic link (dotfiles kept in a
// repository) is written through the link: its target is replaced and the link stays.
#pragma once

#include <string>
#include <string_view>

#include "core/ErrorOr.h"

// How the temporary file beside the target is named.
enum class TemporaryName {
    // "<target>.tmp": the same name every time, so one a killed save left behind is found
    // and cleared at the next start (clearStaleTemporary). A file of that name is overwritten.
    fixed,
    // "<target>.tmp-<pid>-<count>-<clock>", made only where no file is: for places where the
    // user keeps files of their own, none of which may be overwritten.
    unique,
};

// The file `path` stands for: itself when it is no symbolic link, else the end of its chain
// of links, a relative link being read from the link's own folder. A link to nothing gives
// the missing file it names (writing creates it). The reason, in the system's words with the
// path it concerns, when the chain cannot be followed (a loop, a folder that may not be read).
ErrorOr<std::string> followLinks(const std::string& path);

// Puts `contents` in place of the file `path` stands for (followLinks), keeping that file's
// permission bits. On failure the reason, in the system's words with the file it concerns
// ("cannot create config/config.dat.tmp: Is a directory"), the old file then whole and no
// temporary file of ours left behind.
ErrorOr<void> replaceFile(const std::string& path, std::string_view contents,
                          TemporaryName name = TemporaryName::fixed);

// At start: the fixed temporary file beside the file `path` stands for, left by a save that
// was killed, is removed when it is a regular file (a folder or a link of that name is not
// ours). True when one was removed.
bool clearStaleTemporary(const std::string& path);
