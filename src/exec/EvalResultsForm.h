#pragma once
// The results window of a script run. It starts the run (the current script, or
// every script but the last) in a runner process of its own and shows, while the
// run goes on, what the scripts print; at the end the first error with its script
// and line, or how the run ended. The window does not block the editor; Stop (and
// Esc) end a run. Created once at start-up; it keeps the size the user gives it.
#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include "run/ScriptRun.h"
#include "store/ScriptId.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

class TEvalResultsForm : public QDialog {
  Q_OBJECT
 public:
  // The window's heights (client area) without and with the error panel, until
  // the user sizes it.
  static constexpr int DefaultWidth = 417;
  static constexpr int HeightWithoutError = 161;
  static constexpr int HeightWithError = 297;
  static constexpr int DefaultTimeLimitMs = TRunLimits::DefaultTimeLimitMs;
  // What the output list keeps of a run.
  static constexpr int OutputLines = 10000;
  static constexpr int OutputLineChars = 2000;
  static constexpr int OutputLineBytes = 64 * 1024;  // of a line still without its end

  explicit TEvalResultsForm(QWidget* mainWindow);

  // One script to run: where it is, its id (for the jump) and what runs.
  struct Script {
    ScriptId Id;
    TRunScript Run;
  };
  // Starts the run in `folder` and shows the window; returns at once. A run going
  // on is stopped first. current: the editor's script (Execute), whose errors are
  // said to be in the "current script".
  void Run(const QString& folder, const QList<Script>& scripts, bool current);
  void Stop();
  bool Running() const { return m_run.Running(); }

  // The error of the last run: the id (decimal text) of the script it happened in,
  // and its 1-based line; -1 when there was none or it is not known.
  QByteArray ErrorScriptId;
  int ErrorLine = -1;
  const TRunOutcome& Outcome() const { return m_outcome; }

  void SetTimeLimitMs(int ms) { m_limits.TimeLimitMs = ms; }
  int TimeLimitMs() const { return m_limits.TimeLimitMs; }
  void SetMemoryBytes(qint64 bytes) { m_limits.MemoryBytes = bytes; }

  // Controls
  QLabel* OutputLbl;
  QListWidget* OutputBox;
  QWidget* ErrorPanel;
  QLabel* ErrorAnnounceLbl;
  QPushButton* ErrorJumpBtn;
  QLabel* ErrorLbl;
  QListWidget* ErrorBox;
  QLabel* StatusLbl;
  QPushButton* StopBtn;
  QPushButton* CloseBtn;

 signals:
  // "&Jump to error": the script and line to show.
  void JumpRequested(ScriptId id, int line);
  void RunFinished();

 protected:
  void reject() override;  // Esc: stops a run going on, else closes
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void began(qint64 position);
  void output(const QByteArray& bytes);
  void notice(const QString& text);
  void finished(const TRunOutcome& outcome);
  void flushOutput(bool all);
  void addOutputLine(const QByteArray& line);
  void showError(const QString& caption, const QStringList& lines, qint64 position);
  QString nameOf(qint64 position) const;
  const Script* scriptAt(qint64 position) const;
  void resizeOwn(int width, int height);

  TScriptRun m_run;
  TRunLimits m_limits;
  TRunOutcome m_outcome;
  QList<Script> m_scripts;
  bool m_current = false;
  QByteArray m_pending;     // output not yet in the list
  bool m_skipLine = false;  // the rest of a line too long to keep
  int m_outputLines = 0;
  bool m_outputCut = false;
  QTimer m_flush;
  QSize m_size;  // the size the user gave, or the default
  bool m_ownResize = false;
};
