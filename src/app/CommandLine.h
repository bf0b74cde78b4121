#pragma once
// The window program's command line: an optional project file or script file to
// open after start-up, or a request for the help or the version. Nothing else is
// taken, and nothing of it reaches Qt.
#include <QString>
#include <QStringList>

class TMainForm;

struct TCommandLine {
  enum class Action { Start, Help, Version, Wrong };
  Action What = Action::Start;
  QString Path;  // Start: the path to open; empty opens nothing
  // The path as the system gave it holds bytes that are no UTF-8: as text it would
  // name another file. It is refused, with these bytes shown.
  bool PathIsText = true;
  QByteArray GivenPath;
  QString Text;  // Help, Version: for standard output; Wrong: for standard error

  // The first argument is the program's name.
  static TCommandLine Parse(const QStringList& arguments);
  // The arguments as the system gave them, file names intact.
  static QStringList ProgramArguments(int argc, char** argv);
  // Parse of the program's own arguments, telling a path that is no text.
  static TCommandLine FromProgram(int argc, char** argv);

  // Opens Path in the window as the open command would, and only while that
  // command is enabled.
  void OpenPathIn(TMainForm* form) const;
};
