// engine/prefs — the key-value preference store.
//
// Ints, floats and strings by key. Every Set* is written through to memory at once (a Get* in the
// same frame sees it); Save() commits every change since the last Save() to the SQLite database
// `prefs.db` in the profile folder in one transaction, so a value saved before the process is
// killed is there at the next start. A damaged database file is reported, moved aside as
// `prefs.db.damaged-<utc stamp>` and a fresh store is used: the game never crashes on it.
//
// Main thread only. Keys are case-sensitive. A key holds one type at a time: setting it with
// another type replaces the value; reading it with the wrong type returns the default.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class Prefs {
public:
    // Opens (or creates) the store in `profileDir`, closing any store already open. Returns false
    // and logs why when the folder cannot be created or the database cannot be opened at all; the
    // store then works in memory only. Without Open() the store is memory-only.
    // `orMemoryOnly` false: the caller will not go on without the file, and the log line does
    // not promise that it will.
    static bool Open(const std::string& profileDir, bool orMemoryOnly = true);
    // Save()s first; then the store is empty and memory-only. False when that last save failed
    // on a store that could be written: the changes it held are lost.
    static bool Close();
    // Closes the store keeping only what Save() committed: what was set since then is dropped, as
    // when the process ends abruptly (used when the run stopped on an error mid-frame, where a
    // half-made change must not be kept).
    static void CloseDiscardingUnsaved();
    static const std::string& ProfileDir();  // "" when memory-only.
    // Open, and changes can be written (not a read-only file or folder).
    static bool Writable();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Commits all changes since the last Save(). Returns false (and logs) when the write failed;
    // the values stay in memory and the next Save() tries again. A memory-only or read-only
    // store has nowhere to write: false, without a further log line (Open() already said why).
    static bool Save();
};

// The profile folder: `--profile DIR` when given, else $XDG_DATA_HOME/crowdkeep, else
// ~/.local/share/crowdkeep. This returns the last two (the caller handles `--profile`); a relative
// XDG_DATA_HOME is ignored as XDG requires; "" when there is no home folder at all.
std::string DefaultProfileDir();

}  // namespace engine
