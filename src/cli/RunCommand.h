#pragma once
// scrivel-cli run: the scripts of a script file run as the window runs them, in a
// runner of their own; their output on standard output, the first error on
// standard error as "name:line: message", so a project's CI catches load-time errors.
#include <QString>
#include <csignal>

class TScriptStore;

namespace RunCommand {

struct Options {
  bool all = true;  // every script but the last (Main), as Execute all
  QString script;   // else this one alone, as Execute
  double timeoutSeconds = 30;
};

// store holds the loaded collection. stopSignal: set by a stop signal while the run
// goes on.
int Run(TScriptStore& store, const QString& scriptsPath, const Options& options,
        const volatile std::sig_atomic_t& stopSignal);

}  // namespace RunCommand
