#pragma once
// Call tips: typing the opening parenthesis of a call after a known method name
// shows the method's forms from a sorted list of text entries, with the current
// parameter highlighted and arrows to step through the forms.
#include <QByteArray>
#include <QColor>
#include <QPointer>
#include <QStringList>
#include <functional>

#include "editor/SciComponent.h"
#include "editor/Scintilla.h"

class TClassTable;
class TSciCallTips;
struct TCallReceiver;
class TSciSharedCallTip;

// Called at the start of every tip search; the handler may change the list, and
// setting CancelDisplay ends the search.
using TSciBeforeCallTipShowEvent =
    std::function<void(TSciCallTips* Sender, long Position, QStringList& ListToDisplay, bool& CancelDisplay)>;

class TSciCallTips : public TSciComponent {
  Q_OBJECT
 public:
  explicit TSciCallTips(QObject* parent = nullptr);
  ~TSciCallTips() override;

  // Character sets: a typed or scanned character counts when it is one of them.
  QByteArray ParametersStart = "(";
  QByteArray ParametersEnd = ")";
  QByteArray ParametersSeparators = ",";
  QByteArray EndDefinition = ")";
  QByteArray WordCharacters;  // empty: the editor's word characters, taken when attached
  bool IgnoreCase = false;
  bool Disabled = false;
  TSciBeforeCallTipShowEvent OnBeforeShow;
  // With a table, the receiver before the dot picks the forms: those of the nearest
  // class in its chain that has the method ("Owner#name" or "Owner.name" after the
  // entry's end-of-definition mark). Without one, every form of the name is shown.
  const TClassTable* Classes = nullptr;
  // Forms beside the list's, asked for at each new search: entries of the list's
  // form for the current word and its receiver (the project's own methods).
  // Nearest: they are the receiver's class's own (shown before another instance's
  // forms of a class further up its chain).
  struct TProvided {
    QStringList Entries;
    bool Nearest = false;
  };
  std::function<TProvided(const QByteArray& word, const TCallReceiver& receiver)> Provider;

  // Colours: an invalid colour (clDefault) leaves the editor's own call-tip colour.
  QColor ForeColor() const { return m_fore; }
  void SetForeColor(const QColor& c);
  QColor BackColor() const { return m_back; }
  void SetBackColor(const QColor& c);
  QColor HighlightColor() const { return m_highlight; }
  void SetHighlightColor(const QColor& c);
  bool UseStyle() const { return m_useStyle; }
  void SetUseStyle(bool on);
  int TabSize() const { return m_tabSize; }
  void SetTabSize(int size);

  // Kept sorted without regard to case and free of duplicates.
  const QStringList& ApiStrings() const { return m_api; }
  void SetApiStrings(const QStringList& entries);
  // The order of the list: the C locale's collation, ignoring case, so that a
  // method's forms come in the same order for every user (see the .cpp).
  static bool ApiLess(const QString& a, const QString& b);

  // State
  int Depth() const { return m_depth; }
  QByteArray CurrentWord() const { return m_currentWord; }
  int WordStart() const { return m_wordStart; }  // 1-based, in the caret's line
  long TipPosition() const { return m_tipPosition; }
  int OverloadCount() const { return m_overloadCount; }
  int OverloadIndex() const { return m_overloadIndex; }
  QByteArray TipText() const { return m_tipText; }
  // Where the receiver's class is in the chain of the form shown (0: its own);
  // UnknownReceiver when the receiver was not known.
  static constexpr int UnknownReceiver = 1 << 20;
  int ReceiverDepth() const { return m_depthOfForms; }
  // Whether the tip on screen is the one this instance showed.
  bool ShowsTip() const;
  // What the editor's tip window was last given, by whichever instance.
  struct Sent {
    QByteArray text;
    long position = 0;
    long highlightStart = 0, highlightEnd = 0;
  };
  Sent LastSent() const;

  void HandleCharAdded(int ch);
  void StartCallTip();
  void ShowCallTip();
  void UpdateHighlight();
  void HandleCallTipClick(int part);  // 1 up arrow, 2 down arrow, 0 elsewhere

 protected:
  void Attached() override;
  void Detached() override;
  void CharAdded(int ch) override { HandleCharAdded(ch); }
  void CallTipClicked(int part) override { HandleCallTipClick(part); }
  // Up and Down step through the forms of a tip that has several.
  bool KeyPressed(const QKeyEvent* key) override;

 private:
  struct Entry {
    QString text;
    QByteArray name;   // before the parameter list; empty: none, never a candidate
    QByteArray owner;  // the class or module it belongs to; empty: not given
  };
  Entry readEntry(const QString& text) const;
  bool isCandidate(const Entry& entry) const;
  // The forms to show for the current word and receiver, in list order.
  QList<const Entry*> candidates();
  // Shows the current form; a new search may leave a nearer tip of another instance.
  void showForms(bool newSearch);
  QByteArray caretLine(long* column) const;
  void sendColours();

  QColor m_fore, m_back, m_highlight;
  bool m_useStyle = false;
  int m_tabSize = 0;
  QStringList m_api;
  QList<Entry> m_entries;   // m_api, read
  QList<Entry> m_provided;  // the Provider's, for the current search
  bool m_providedNearest = false;
  QByteArrayList m_chain;  // the receiver's, for the current search
  int m_depthOfForms = UnknownReceiver;

  int m_depth = 0;
  QByteArray m_currentWord;
  int m_wordStart = 0;
  long m_tipPosition = 0;
  int m_overloadCount = 0;
  int m_overloadIndex = 0;
  QByteArray m_tipText;
  QPointer<TSciSharedCallTip> m_shared;
};
