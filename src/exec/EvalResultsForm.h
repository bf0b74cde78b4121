#pragma once
// The results window of a script run: it runs the current script, or every
// script but the last, against the stand-in game library, and shows the scripts'
// output and the first error with its script and line. Created once at start-up;
// each run resets it and shows it modally.
#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>

#include "store/RubyWrapper.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TRubyEval;

class TEvalResultsForm : public QDialog {
  Q_OBJECT
 public:
  // The window's modal results: "&Jump to error" and "&Close".
  enum Result { OkResult = 1, CancelResult = 2 };
  static constexpr int HeightWithoutError = 161;
  static constexpr int HeightWithError = 297;
  static constexpr int DefaultTimeLimitMs = 30000;

  // Evaluates the stand-in game library into the interpreter.
  explicit TEvalResultsForm(QWidget* mainWindow);

  // Runs the text (the editor's, unsaved changes included) and shows the window;
  // returns its result.
  int RunCurrentScript(const QByteArray& text);
  // Runs every record but the last of an Array of [id as text, name, text]
  // records, in order, up to the first error; shows the window, returns its result.
  int RunAllScripts(RubyValue scripts);

  // The error of the last run: the id (decimal text) of the script it happened in
  // (RunAllScripts only), and its 1-based line; -1 when there was none or it is
  // not known.
  QByteArray ErrorScriptId;
  int ErrorLine = -1;

  // A run that takes longer is stopped.
  void SetTimeLimitMs(int ms) { m_timeLimitMs = ms; }
  int TimeLimitMs() const { return m_timeLimitMs; }

  // Tests answer the window instead of a user: called where it would show, with
  // the window filled in; returns OkResult or CancelResult.
  using Responder = std::function<int(TEvalResultsForm&)>;
  static void SetResponder(Responder responder);

  // Controls
  QLabel* OutputLbl;
  QListWidget* OutputBox;
  QPushButton* CloseBtn;
  QWidget* ErrorPanel;
  QLabel* ErrorAnnounceLbl;
  QPushButton* ErrorJumpBtn;
  QLabel* ErrorLbl;
  QListWidget* ErrorBox;

  // Non-visual components
  TRubyEval* NowEval;
  TRubyEval* RGSS;
  TRubyEval* RPG;

 private:
  void ResetWindow();
  // Evaluates one script under the run's limits; false when it failed.
  bool RunScript(const QByteArray& text);
  void ShowError(int offset, const QString& where);
  void ShowOutput();
  int ShowResults();
  void SetClientHeight(int height);

  int m_timeLimitMs = DefaultTimeLimitMs;
  QByteArray m_ranText;  // the text of the script that was run last, as it ran
};
