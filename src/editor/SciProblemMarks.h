#pragma once
// The syntax check's marks in the editor: once typing pauses, the shown text is
// handed out to be checked (CheckWanted; it is checked elsewhere, never on the key
// path), and the problems that come back for that very text are underlined where
// they are, with a symbol in the margin beside their line: an error in red, a
// construct that Ruby 1.8 accepts in amber, a follow-on in grey. The message of
// the caret's line is told through CaretMessageChanged (the window shows it in the
// status bar, where it does not push the text about as it comes and goes), and
// the mouse resting on a mark shows it too. An answer for a text that has changed
// since, or for another document, is dropped; the next pause asks again.
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>

#include "editor/SciComponent.h"
#include "store/SyntaxProblem.h"

class TSciProblemMarks : public TSciComponent {
  Q_OBJECT
 public:
  explicit TSciProblemMarks(QObject* parent = nullptr);

  // How long typing must pause before the text is checked.
  int PauseMs = 300;
  // Off: no checks are asked for and no marks shown.
  void SetActive(bool on);
  bool Active() const { return m_active; }

  // The document shown and the version of its text: what CheckWanted gives, and
  // what an answer must name to be shown.
  void* Document() const { return m_document; }
  quint64 Version() const { return m_version; }
  // The problems of the text of `document` at `version`, marked; ignored when the
  // text is no longer that one.
  void Show(void* document, quint64 version, const QList<TSyntaxProblem>& problems);
  // The check of that text could not be done: said in place of the caret's message.
  void ShowFailure(void* document, quint64 version, const QString& why);
  // What is marked now (the lines as they were when the text was checked).
  const QList<TSyntaxProblem>& Problems() const { return m_problems; }
  QString CaretMessage() const { return m_message; }

  // How one problem reads: the parser's message, or for a construct Ruby 1.8
  // accepts the note that says what to write instead.
  // `brief`: the note's short form, for one line.
  static QString Text(const TSyntaxProblem& problem, bool brief = false);
  // The symbol of a kind, as the margin shows it (a red disc with a cross, an amber
  // triangle with "!", a grey dot: told apart by shape as well as by colour).
  static QImage Symbol(TSyntaxProblem::EKind kind, int size = 12);

  // The indicators that underline and the markers of the margin, by kind.
  static constexpr int ErrorIndicator = 8;
  static constexpr int NoteIndicator = 9;
  static constexpr int FollowOnIndicator = 10;
  static constexpr int FollowOnMarker = 1;  // drawn first: an error's symbol goes over the others
  static constexpr int NoteMarker = 2;
  static constexpr int ErrorMarker = 3;
  static constexpr int Margin = 1;
  static constexpr int MarginWidth = 14;

 signals:
  // The text of the shown document has paused: its problems are wanted.
  void CheckWanted(void* document, quint64 version, const QByteArray& text);
  void CaretMessageChanged(const QString& message);

 protected:
  void Attached() override;
  void Detached() override;
  void UpdateUi(int updated) override;

 private:
  void textChanged(int modificationType);
  void paused();
  // A document other than the one checked last shows: its marks are its own (they
  // live in the document), its problems are asked for again.
  void followDocument();
  void clearMarks();
  void updateCaretMessage();
  void dwell(int position, int x, int y);
  // The problems marked on a line now, as the text moved since it was checked.
  QList<const TSyntaxProblem*> problemsOn(long line) const;

  bool m_active = true;
  void* m_document = nullptr;
  quint64 m_version = 1;
  QList<TSyntaxProblem> m_problems;
  QList<int> m_handles;  // the margin marker of each problem, which moves with its line
  QString m_failure;
  QString m_message;
  QTimer m_pause;
  QList<QMetaObject::Connection> m_connections;
};
