#pragma once
// The syntax check of the whole collection, kept current in the background: once a
// project opens every script is checked, and after each change only the scripts
// whose text changed. A script open in a tab counts with the text the tab holds,
// as the editor's marks show it; the others with the collection's. Texts go to the
// language worker in small slices, so the window never waits.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

#include "store/ScriptId.h"
#include "store/SyntaxProblem.h"

class TLanguageWorker;
class TNavigation;
class TScriptStore;
class TSciProblemMarks;
class TTabHooks;

struct TScriptProblems {
  ScriptId Id{0};
  QByteArray Name;
  bool Waiting = true;      // its answer has not come yet
  bool FromEditor = false;  // its problems are those of the text its tab holds
  QString Failure;          // why it could not be checked
  QList<TSyntaxProblem> Problems;
  qint64 TextVersion = -1;   // of the collection's text that was checked
  qint64 AskedVersion = -1;  // of the one sent last
};

class TProblemsCheck : public QObject {
  Q_OBJECT
 public:
  // isOpen: whether a project is open.
  TProblemsCheck(TScriptStore& store, TLanguageWorker& worker, TTabHooks& tabs, TNavigation& navigation,
                 TSciProblemMarks& marks, std::function<bool()> isOpen, QObject* parent = nullptr);

  // Something may have changed the collection: it is looked at again soon.
  void Schedule();
  // Every script checked anew (the shown one as its tab holds it).
  void CheckAll();
  // The project closed: nothing is kept.
  void Clear();

  // In list order: position i is the list's entry i.
  const QList<TScriptProblems>& Scripts() const { return m_scripts; }
  int Waiting() const;

  // How long a slice of reading texts may hold the window.
  static constexpr int SliceMs = 4;

 signals:
  // What Scripts holds changed (said at most once per moment, not per answer).
  void Changed();
  // A script's text went out to be checked: the collection's, or the one its tab
  // holds (others read the same texts at the same moments).
  void TextSent(qint64 id, const QByteArray& text);
  // The project closed, or another opened: what was read of the last one is gone.
  void Cleared();

 private:
  struct TAsked {
    qint64 id = 0;
    bool editor = false;  // for the editor's marks, of the text its tab holds
    void* document = nullptr;
    quint64 version = 0;
    qint64 textVersion = -1;
    quint64 generation = 0;
  };

  void refresh();
  void fetch();
  void editorWants(void* document, quint64 version, const QByteArray& text);
  void answered(quint64 request, const QByteArrayList& fields);
  void failed(quint64 request, const QString& why);
  void failedFor(const TAsked& asked, const QString& why);
  // The script an answer is for, if it still stands as asked.
  TScriptProblems* scriptFor(const TAsked& asked);
  void changed();

  TScriptStore& Store;
  TLanguageWorker& Worker;
  TTabHooks& Tabs;
  TNavigation& Navigation;
  TSciProblemMarks& Marks;
  std::function<bool()> IsOpen;

  QList<TScriptProblems> m_scripts;
  QHash<qint64, int> m_index;  // id -> position
  QList<qint64> m_toRead;      // scripts whose collection text goes to the worker
  QHash<quint64, TAsked> m_asked;
  quint64 m_generation = 1;  // a closed project's answers are not the next one's
  QTimer m_refresh;
  QTimer m_read;
  QTimer m_changed;
};
