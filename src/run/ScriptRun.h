#pragma once
// One run of scripts in a runner process of its own (scrivel-cli runner), as the
// window's Execute and Execute all and scrivel-cli run start it: in the project
// folder, with a clean environment, a folder of its own for what the scripts save,
// a time limit and a memory cap. What the runner reports arrives as signals while
// the run goes on; nothing a script does reaches this process. Finished always
// comes last, once per Start.
#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <memory>

#include "run/RunFrames.h"

class QTemporaryDir;

struct TRunScript {
  qint64 Position = 0;  // in the collection: the game labels the script by it
  QByteArray Name;      // as the user is to see it; an empty one is named by its position
  QByteArray Text;
};

struct TRunLimits {
  static constexpr int DefaultTimeLimitMs = 30000;
  int TimeLimitMs = DefaultTimeLimitMs;  // 0: none
  qint64 MemoryBytes = qint64(2) << 30;  // address space; 0: none
};

struct TRunError {
  qint64 Position = -1;  // the script the error happened in; -1 when none
  int Line = -1;         // 1-based; -1 when not known
  QByteArray Class;
  QByteArray Message;    // without its place; may have several lines
  QByteArray Where;      // where it was raised, as "name:line:in `method'"
  QByteArray Note;       // the note on Ruby 1.8, where the error is a construct 1.8 accepts
  QByteArrayList Trace;  // the backtrace, innermost first, as "name:line:in `method'"
};

enum class TRunEnd {
  Completed,   // every script ran
  Failed,      // a script raised an error (Error)
  Exited,      // a script called exit (Status; Error has its place)
  Stopped,     // Stop
  TimedOut,    // past the time limit
  Killed,      // the runner was ended by a signal: a script's kill, a crash (Status: the signal)
  Ended,       // the runner's process ended before the run was over: exit!, exec (Status)
  NotStarted,  // the runner could not be started (Detail)
  Broken,      // the runner failed, or its report could not be read (Detail)
};

struct TRunOutcome {
  TRunEnd End = TRunEnd::Completed;
  qint64 Running = -1;  // the position of the script that was running at the end; -1 before the first
  int Status = 0;
  TRunError Error;
  QByteArray Detail;
  qint64 StartupMs = -1;  // from the start to the runner's library in place
};

class TScriptRun : public QObject {
  Q_OBJECT
 public:
  explicit TScriptRun(QObject* parent = nullptr);
  ~TScriptRun() override;

  // scrivel-cli beside this program, unless SetRunnerProgram named another (tests).
  static QString RunnerProgram();
  static void SetRunnerProgram(const QString& path);
  // The folder a run of a script file happens in when there is no project file:
  // the folder above its Data folder, else its own.
  static QString ProjectFolderOf(const QString& scriptsPath);

  // Runs the scripts in order in `folder`. A run going on is stopped first (its
  // Finished comes before).
  void Start(const QString& folder, const QList<TRunScript>& scripts, const TRunLimits& limits = {});
  // Ends the run going on; Finished follows with Stopped.
  void Stop();
  bool Running() const { return m_process != nullptr; }
  // Waits (running the event loop) until the run is over; false when it did not end in time.
  bool WaitForFinished(int ms);

  // The texts for how a run ended that has no error of a script's own; empty for
  // Completed and Failed.
  static QString Describe(const TRunOutcome& outcome, const TRunLimits& limits);
  static QString NoticeText(const QByteArray& what);

 signals:
  void Ready();
  void ScriptBegan(qint64 position);
  void Output(const QByteArray& bytes);
  // A note of the runner's own (the text to show), once per run.
  void Notice(const QString& text);
  void Finished(const TRunOutcome& outcome);

 private:
  void readOutput();
  void readFrames();
  void take(const QByteArrayList& frame);
  void ended();
  void breakOff(const QByteArray& why);
  void endProcess();

  QProcess* m_process = nullptr;
  std::unique_ptr<QTemporaryDir> m_saveFolder;
  RunFrames::TReader m_reader;
  QTimer m_timer;
  TRunLimits m_limits;
  qint64 m_pid = 0;
  qint64 m_started = 0;  // ms since epoch
  TRunOutcome m_outcome;
  bool m_haveEnd = false;  // an error, exit or fail frame came
  bool m_done = false;
  bool m_stopped = false;
  bool m_timedOut = false;
  bool m_preambleSeen = false;
  QByteArray m_stderr;  // what came before the report
};
