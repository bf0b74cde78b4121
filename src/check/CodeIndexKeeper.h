#pragma once
// Keeps the index of the collection's code current: every text the syntax check
// sends out (each script's when a project opens or the script changes, the shown
// tab's at each pause) is indexed as well, in language workers (each script always
// in the same one, so several share a project's first reading), and the index
// takes each answer for as long as it is that script's newest text. Scripts that
// leave the collection leave the index; a closed project leaves nothing.
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include "store/CodeIndex.h"

class TLanguageWorker;
class TProblemsCheck;

class TCodeIndexKeeper : public QObject {
  Q_OBJECT
 public:
  TCodeIndexKeeper(const QList<TLanguageWorker*>& workers, TProblemsCheck& check, QObject* parent = nullptr);

  const TCodeIndex& Index() const { return m_index; }
  // Texts sent and not yet indexed.
  int Waiting() const { return int(m_asked.size()); }

 signals:
  // The index changed (said at most once per moment, not per answer).
  void Changed();

 private:
  struct TAsked {
    qint64 id = 0;
    QByteArray text;
    quint64 generation = 0;
  };
  void textSent(qint64 id, const QByteArray& text);
  void answered(TLanguageWorker* worker, quint64 request, const QByteArray& kind, const QByteArrayList& fields);
  void failed(TLanguageWorker* worker, quint64 request);
  void scriptsChanged();
  void changed();

  TLanguageWorker& workerOf(qint64 id) const;

  QList<TLanguageWorker*> Workers;
  TProblemsCheck& Check;
  TCodeIndex m_index;
  QHash<std::pair<TLanguageWorker*, quint64>, TAsked> m_asked;  // by worker and request
  QHash<qint64, quint64> m_newest;                              // script -> its newest request
  quint64 m_generation = 1;
  QTimer m_changed;
};
