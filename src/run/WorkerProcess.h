#pragma once
// The language worker: the child process (scrivel-cli worker) that the window
// hands script texts to for work that would hold up typing, such as the syntax
// check. It lives as long as the window keeps it, reads requests (WorkerFrames)
// from standard input while it works, passes over those a newer one of the same
// kind and key has made stale, and answers on standard output. It compiles
// scripts and never runs them.
namespace WorkerProcess {

// Does not return. The exit status: 0 once standard input ends, 2 for input it
// could not read, 3 when it could not start its work.
[[noreturn]] void Main();

}  // namespace WorkerProcess
