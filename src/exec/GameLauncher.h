#pragma once
// Hands the open project to the outside programs of RPG Maker XP: Playtest starts
// the project's Game.exe in its test-play mode, Open in RPGXP hands Game.rxproj to
// the desktop, which opens it with the program registered for it. Neither waits
// for or watches what it started.
#include <QObject>

class TActions;
class TProject;

class TGameLauncher : public QObject {
  Q_OBJECT
 public:
  TGameLauncher(const TProject& project, const TActions& actions, QObject* parent = nullptr);

  void RunGameExecute();
  void OpenGameExecute();

  static inline const QString GameProgram = QStringLiteral("Game.exe");
  static inline const QString GameArgument = QStringLiteral("debug");
  static inline const QString EditorProject = QStringLiteral("Game.rxproj");

 private:
  const TProject& Project;
  const TActions& Actions;
};
