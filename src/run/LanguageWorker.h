#pragma once
// The window's side of the language worker (scrivel-cli worker, WorkerFrames):
// one process kept for as long as this object lives, started the way a runner
// is (clean environment, its own process group, a memory cap, ended with the
// window). Requests go out as they come and nothing here ever waits for an
// answer: each arrives as a signal, and only for the newest request of its kind
// and key. A worker that dies or hangs is ended and started again, and the
// requests it still had go to the new one; a request that takes one down twice,
// or hangs, is answered by Failed instead.
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include "run/RunFrames.h"

class TLanguageWorker : public QObject {
  Q_OBJECT
 public:
  explicit TLanguageWorker(QObject* parent = nullptr);
  ~TLanguageWorker() override;

  // Sends a request (starting the worker if it is not running); the answer comes
  // as Answered, or Failed, unless a newer request of the same kind and key
  // comes first. The request's id.
  quint64 Request(const QByteArray& kind, const QByteArray& key, const QByteArrayList& fields);
  // Whatever is still open of this kind and key gets no answer.
  void Forget(const QByteArray& kind, const QByteArray& key);
  // Requests sent and not yet answered.
  int Open() const { return int(m_open.size()); }

  // A request the worker has worked on this long counts as hung.
  int HangMs = 20000;
  // The worker's process id while it runs (0 otherwise), and how often it was started.
  qint64 ProcessId() const { return m_pid; }
  int Starts() const { return m_starts; }
  // The program and arguments started: scrivel-cli worker beside this program,
  // unless tests name another.
  static void SetProgram(const QString& program, const QStringList& arguments);

 signals:
  void Answered(quint64 id, const QByteArray& kind, const QByteArray& key, const QByteArrayList& fields);
  void Failed(quint64 id, const QByteArray& kind, const QByteArray& key, const QString& why);

 private:
  struct TOpen {
    QByteArray kind, key;
    QByteArrayList fields;
    int downs = 0;      // workers that ended while on it
    bool sent = false;  // to the worker running now
  };

  void start();
  void send(quint64 id, TOpen& r);
  void readFrames();
  void take(const QByteArrayList& frame);
  void ended();
  void hung();
  void endProcess();
  // The request's answer is due to its asker: it is still the newest of its kind and key.
  bool newest(quint64 id, const TOpen& r) const;
  void fail(quint64 id, const QString& why);

  QProcess* m_process = nullptr;
  qint64 m_pid = 0;
  int m_starts = 0;
  RunFrames::TReader m_reader;
  bool m_preambleSeen = false;
  QByteArray m_before;  // what came before the preamble
  QMap<quint64, TOpen> m_open;
  QHash<QByteArray, quint64> m_newest;  // kind and key -> the id last asked for
  quint64 m_next = 1;
  quint64 m_working = 0;  // the request the worker said it works on
  QTimer m_hang;
  // Workers that ended soon after their start, one after the other: a worker that
  // cannot work is not started for ever.
  int m_quickEnds = 0;
  QElapsedTimer m_sinceStart;
  QString m_broken;  // why no worker runs, once it could not be started
};
