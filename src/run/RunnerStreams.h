#pragma once
// In the runner: its two standard streams as the run uses them. Standard output
// and standard error become one, the output pipe, whatever writes to them (Ruby's
// streams, warnings, programs a script starts, a crash report), so the editor reads
// it in the order written, also after the runner died. The report's frames take
// the standard error the runner was started with.
namespace RunnerStreams {

struct TStreams {
  int frames = -1;  // where the frames go
  int output = -1;  // a copy of the output pipe, to see what the editor has not read yet
};

// Rearranges descriptors 1 and 2; false if the system refused.
bool Split(TStreams* streams);
// Waits, at most `ms`, until the editor has read everything written to one of the
// pipes (streams.output or streams.frames): what is written to the other after it
// then arrives after it.
void WaitUntilRead(int pipe, int ms);

// For a child that reports on its standard output (the language worker): the
// frames keep the pipe to themselves, whatever else writes to standard output goes
// to standard error from then on. The frames' descriptor; -1 when the system refused.
int TakeOutput();
// Standard input, read as bytes: the count read, 0 at its end, -1 on an error.
long ReadInput(char* buffer, long size);

}  // namespace RunnerStreams
