#pragma once
// What a run tells the user beside the scripts' own output and errors: how the
// runner ended when it did not end on its own, and notes of the stand-in library.
// The window and scrivel-cli run say the same; %1, %2 are filled in order.
namespace RunText {
inline constexpr const char* TimedOut = "The script did not finish within %1 seconds and was stopped.";
inline constexpr const char* Stopped = "The run was stopped.";
inline constexpr const char* Killed = "The runner was ended by signal %1 (%2).";
inline constexpr const char* Ended =
    "The runner ended with exit status %1 before the run was over: a script ended its process.";
inline constexpr const char* Exited = "The script ended the run: exit with status %1.";
inline constexpr const char* NotStarted = "The runner %1 could not be started: %2";
inline constexpr const char* Broken = "The runner failed: %1";
inline constexpr const char* Unreadable = "The runner's report could not be read.";
inline constexpr const char* MemoryCap = "A run may use up to %1 MB of memory.";
inline constexpr const char* Win32ApiStandIn =
    "Win32API is a stand-in here: scripts can make and call one, but nothing is called and every call returns 0.";
}  // namespace RunText
