#include "cli/RunCommand.h"

#include <QEventLoop>
#include <QTimer>
#include <cstdio>

#include "cli/CliTexts.h"
#include "run/ScriptRun.h"
#include "store/ScriptStore.h"

namespace RunCommand {
namespace {

constexpr int kFailed = 1;

void err(const QByteArray& line) { std::fprintf(stderr, "%s\n", line.constData()); }

struct Collection {
  QList<TRunScript> scripts;  // every record, names as check writes them
};

bool readCollection(TScriptStore& store, Collection* out, QByteArray* error) {
  const auto all = store.Scripts();
  if (!all) {
    *error = all.Message;
    return false;
  }
  const QList<QByteArray> names = store.EscapedNames();
  if (names.size() != all.Value.size()) return false;
  for (qsizetype i = 0; i < names.size(); ++i) out->scripts.append({i, names[i], all.Value[i].Text});
  return true;
}

QByteArray nameOf(const QList<TRunScript>& all, qint64 position) {
  if (position < 0 || position >= all.size()) return "#" + QByteArray::number(position);
  const QByteArray& name = all[position].Name;
  return name.isEmpty() ? "#" + QByteArray::number(position) : name;
}

}  // namespace

int Run(TScriptStore& store, const QString& scriptsPath, const Options& options,
        const volatile std::sig_atomic_t& stopSignal) {
  Collection c;
  QByteArray why;
  if (!readCollection(store, &c, &why)) {
    err(QByteArray("scrivel-cli: ") + CliText::RunNotReady);
    err(why);
    return kFailed;
  }
  QList<TRunScript> chosen;
  if (options.all) {
    chosen = c.scripts.mid(0, qMax<qsizetype>(0, c.scripts.size() - 1));
  } else {
    const QByteArray wanted = options.script.toUtf8();
    for (const TRunScript& s : c.scripts)
      if (s.Name == wanted || nameOf(c.scripts, s.Position) == wanted) {
        chosen = {s};
        break;
      }
    if (chosen.isEmpty()) {
      err("scrivel-cli: " + CliText::NoSuchScript(wanted));
      return kFailed;
    }
    if (chosen.first().Position == c.scripts.size() - 1) {
      err(QByteArray("scrivel-cli: ") + CliText::MainNotRun);
      return kFailed;
    }
  }

  TRunLimits limits;
  limits.TimeLimitMs = options.timeoutSeconds > 0 ? int(qBound(1.0, options.timeoutSeconds * 1000.0 + 0.5, 2.0e9)) : 0;
  TScriptRun run;
  TRunOutcome outcome;
  QEventLoop loop;
  QObject::connect(&run, &TScriptRun::Output, [](const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
  });
  QObject::connect(&run, &TScriptRun::Notice, [](const QString& text) {
    std::fflush(stdout);
    err("scrivel-cli: note: " + text.toUtf8());
  });
  QObject::connect(&run, &TScriptRun::Finished, [&](const TRunOutcome& o) {
    outcome = o;
    loop.quit();
  });
  // Ctrl+C and the like end the run and the command.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (stopSignal) run.Stop();
  });
  watch.start(50);
  run.Start(TScriptRun::ProjectFolderOf(scriptsPath), chosen, limits);
  if (run.Running()) loop.exec();
  std::fflush(stdout);
  if (stopSignal) {
    err("scrivel-cli: " + CliText::RunStopped(stopSignal));
    return 128 + stopSignal;
  }

  const TRunError& e = outcome.Error;
  switch (outcome.End) {
    case TRunEnd::Completed:
      return 0;
    case TRunEnd::Failed: {
      const QByteArray place = e.Position >= 0 ? nameOf(c.scripts, e.Position) + ":" + QByteArray::number(e.Line)
                                               : (e.Where.isEmpty() ? QByteArray("scrivel-cli") : e.Where);
      QByteArrayList lines = e.Message.split('\n');
      err(place + ": " + lines.takeFirst());
      if (!e.Note.isEmpty()) err(place + ": note: " + e.Note);
      for (const QByteArray& l : lines)
        if (!l.isEmpty()) err("    " + l);
      for (const QByteArray& t : e.Trace) err("    from " + t);
      return kFailed;
    }
    case TRunEnd::Exited:
      err(nameOf(c.scripts, e.Position) + ":" + QByteArray::number(e.Line) + ": " +
          TScriptRun::Describe(outcome, limits).toUtf8());
      return kFailed;
    default: {
      QByteArray line = "scrivel-cli: " + TScriptRun::Describe(outcome, limits).toUtf8();
      if (outcome.Running >= 0) line += " " + CliText::WhileRunning(nameOf(c.scripts, outcome.Running));
      err(line);
      if ((outcome.End == TRunEnd::Killed || outcome.End == TRunEnd::Ended) && !outcome.Detail.isEmpty())
        err(outcome.Detail);
      return kFailed;
    }
  }
}

}  // namespace RunCommand
