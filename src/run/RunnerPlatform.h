#pragma once
// The one place where starting and ending a runner differs between systems: the
// environment it gets, its limits, and how it and whatever it started are ended.
#include <QProcess>
#include <QString>

struct TRunLimits;

namespace RunnerPlatform {

// Only what Ruby and the locale need (on Windows also where its libraries are); a
// run's temporary files go to `temp`.
QProcessEnvironment Environment(const QString& temp);
// Makes the runner, once started, a group of its own with the limits set, so it
// and every process its scripts start can be ended together; it dies with the editor.
void Prepare(QProcess& process, const TRunLimits& limits);
// Ends the runner's group: the runner and what its scripts started and left behind.
void EndGroup(qint64 pid);
// A name for a signal that ended a process.
QString SignalName(int signal);
// Whether the memory cap holds in this build (not under a sanitizer, which keeps
// address space of its own).
bool MemoryCapped();
// The runner program's file name.
QString ProgramName();

}  // namespace RunnerPlatform
