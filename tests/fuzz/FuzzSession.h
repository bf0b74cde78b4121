#pragma once
// A fuzz run: makes inputs (the hand-made ones, then mutants), runs the program
// under test on each in child processes, sorts the outcomes, keeps the
// interesting inputs and prints the figures.
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "ChildRun.h"
#include "HandMade.h"
#include "MarshalValue.h"
#include "Mutator.h"

namespace fuzz {

struct Options {
  QString cli;
  QString canaryLibrary;
  QString lookupLibrary;  // preloaded to note lookups of planted names; empty: none
  QString fixtures;
  QStringList only;  // fixture paths must contain one of these
  quint64 seed = 1;
  qint64 count = 0;     // inputs in all, hand-made ones included; 0: no limit
  int durationSec = 0;  // 0: no limit
  int jobs = 2;
  double searchTimeout = -1;  // given to search as --timeout when not negative
  Limits limits;
  QString out;  // where interesting inputs go; empty: nowhere
  int keepPerKind = 3;
  bool handMade = true;
  bool quiet = false;
};

class FuzzSession : public QObject {
  Q_OBJECT
 public:
  explicit FuzzSession(Options o);
  // Runs everything; the exit status: 0 when no input found a fault.
  int run();

 signals:
  void idle();  // nothing runs and nothing is left to run

 private:
  struct Command {
    QString name;
    QStringList args;
    Outcome outcome = Outcome::Accepted;
    QString detail;
    RunResult result;
  };
  struct Case {
    qint64 index = 0;
    QString origin;
    QStringList steps;
    QByteArray bytes;
    QString dir, file;
    int pending = 0;
    std::vector<Command> commands;
    QByteArray resaved;
  };
  struct Job {
    std::shared_ptr<Case> c;
    size_t command;
    Limits limits;
    std::function<void(Command&)> after;  // judges the run further
  };

  bool setUp(QString* error);
  bool moreInputs() const;
  std::shared_ptr<Case> nextCase();
  void queueCommands(const std::shared_ptr<Case>& c);
  void queue(const std::shared_ptr<Case>& c, const QString& name, const QStringList& args,
             std::function<void(Command&)> after = {}, Limits limits = {}, bool useDefaultLimits = true);
  void afterResave(const std::shared_ptr<Case>& c, Command& cmd);
  void pump();
  void finishJob(ChildRun* run, Job job);
  void finishCase(const std::shared_ptr<Case>& c);
  void keep(const Case& c, Outcome worst, const QString& kind, const QString& story);
  // What happened, as one line alike for all inputs that did the same.
  QString kindOf(const Command& cmd) const;
  // What the input was: a hand-made one's name, or a mutant's kinds of change.
  QString storyOf(const Case& c) const;
  void progress();
  void summary();

  Options m_o;
  QTemporaryDir m_work;
  QString m_canaryDir;
  QProcessEnvironment m_env;
  EncodingNames m_encodings;
  std::vector<HandMade> m_handMade;
  std::unique_ptr<Mutator> m_mutator;
  qint64 m_next = 0;
  std::deque<Job> m_queue;
  std::vector<ChildRun*> m_running;
  QTimer m_memoryTimer, m_progressTimer;
  bool m_stopped = false;  // asked to stop: no new inputs
  QElapsedTimer m_clock;

  // Figures.
  qint64 m_inputs = 0, m_handMadeRun = 0, m_unchecked = 0, m_encodingOnly = 0, m_trailing = 0;
  std::array<qint64, kOutcomes> m_byInput{};
  QMap<QString, std::array<qint64, kOutcomes>> m_byCommand;
  struct Kind {
    qint64 count = 0;  // inputs
    QStringList commands;
    QMap<QString, qint64> stories;
    QString example;
  };
  QMap<QString, Kind> m_kinds;  // kinds of fault
  QMap<QString, int> m_kept;    // inputs kept, by kind and story
  int m_keptAll = 0;
  QMap<QString, qint64> m_uncheckedWhy;
};

}  // namespace fuzz
