#pragma once
// The runner: the child process that a script run happens in, so nothing a script
// does reaches the editor. It reads the run from standard input (RunFrames), puts
// the stand-in game library in place, runs the scripts in order under their own
// labels up to the first error, and reports over its standard output: everything
// the scripts write, and how the run ended. Then the process ends at once, with
// nothing left of the scripts run at exit.
namespace ScriptRunner {

// Does not return. The exit status: 0 after a whole report, 2 for input it could
// not read, 3 when the game library could not be put in place.
[[noreturn]] void Main();

}  // namespace ScriptRunner
