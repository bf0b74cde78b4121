#include "FuzzSession.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <cstdio>

#include "Canary.h"
#include "ResaveCheck.h"
#include "SaveFaults.h"

namespace fuzz {

namespace {

volatile std::sig_atomic_t g_stop = 0;

// The first Ctrl+C or TERM ends the run after the inputs under way; the second ends it at once.
extern "C" void onStop(int sig) {
  g_stop = 1;
  std::signal(sig, SIG_DFL);
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString slug(QString s) {
  s = s.toLower();
  s.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
  return s.left(40).remove(QRegularExpression(QStringLiteral("^-|-$")));
}

// Numbers, addresses and the work folder made alike, so one fault is one kind.
QString normalized(QString s, const QString& workDir) {
  s.replace(workDir, QStringLiteral("<dir>"));
  s.replace(QRegularExpression(QStringLiteral("0x[0-9a-fA-F]+")), QStringLiteral("0x#"));
  s.replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("#"));
  return s.simplified().left(140);
}

// The line of standard error that says most.
QString telling(const QByteArray& err) {
  const QList<QByteArray> lines = err.split('\n');
  for (const char* key : {"[BUG]", "AddressSanitizer", "runtime error:", "failed to allocate", "bad_alloc"})
    for (const QByteArray& l : lines)
      if (l.contains(key)) return QString::fromUtf8(l);
  for (qsizetype i = lines.size(); i-- > 0;)
    if (!lines[i].trimmed().isEmpty() && !lines[i].startsWith("scrivel-cli: ")) return QString::fromUtf8(lines[i]);
  return lines.isEmpty() ? QString() : QString::fromUtf8(lines.first());
}

// The id of the first record, as the store would be asked for it.
QString firstId(const QByteArray& bytes) {
  auto doc = parseMarshal(bytes);
  if (doc && doc->root.type == mt::Array && !doc->root.kids.empty()) {
    const MNode& r = doc->root.kids[0];
    if (r.type == mt::Array && !r.kids.empty() && r.kids[0].type == mt::Fixnum) return QString::number(r.kids[0].num);
  }
  return QStringLiteral("1");
}

}  // namespace

FuzzSession::FuzzSession(Options o) : m_o(std::move(o)) {}

bool FuzzSession::setUp(QString* error) {
  if (!QFileInfo(m_o.cli).isExecutable()) {
    *error = "no program to test at " + m_o.cli;
    return false;
  }
  if (!m_work.isValid()) {
    *error = "no temporary folder";
    return false;
  }
  m_canaryDir = m_work.filePath("canary");
  if (!plantCanaries(m_canaryDir, m_o.canaryLibrary, error)) return false;
  QDir().mkpath(m_work.filePath("cases"));
  // The planted libraries lie on the children's load path.
  m_env = QProcessEnvironment::systemEnvironment();
  m_env.insert("RUBYLIB", m_canaryDir);
  if (!m_o.lookupLibrary.isEmpty()) {
    if (!QFile::exists(m_o.lookupLibrary)) {
      *error = "no lookup library at " + m_o.lookupLibrary;
      return false;
    }
    QStringList names;
    for (const QByteArray& n : canaryEncodingNames()) names << QString::fromLatin1(encodingLibraryName(n));
    const QString preload = m_env.value("LD_PRELOAD");
    m_env.insert("LD_PRELOAD", m_o.lookupLibrary + (preload.isEmpty() ? QString() : ":" + preload));
    m_env.insert("SCRIVEL_FUZZ_LOOKUP_NAMES", names.join(':'));
    // A sanitizer runtime wants to come first; the preloaded library needs none.
    const QString asan = m_env.value("ASAN_OPTIONS");
    m_env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ":") + "verify_asan_link_order=0");
  }

  m_encodings = EncodingNames::fromInterpreter();
  // The interpreter took these signals over; this program has no use for it there.
  std::signal(SIGINT, onStop);
  std::signal(SIGTERM, onStop);
  if (m_encodings.isEmpty()) {
    *error = "the interpreter gave no encoding names";
    return false;
  }

  std::vector<Base> bases;
  QDirIterator it(m_o.fixtures, {"*.rxdata"}, QDir::Files, QDirIterator::Subdirectories);
  QStringList files;
  while (it.hasNext()) files << it.next();
  files.sort();
  for (const QString& f : files) {
    if (!m_o.only.isEmpty() &&
        std::none_of(m_o.only.begin(), m_o.only.end(), [&](const QString& w) { return f.contains(w); }))
      continue;
    const QByteArray bytes = readFile(f);
    QString why;
    auto doc = parseMarshal(bytes, &why);
    // The reader must give back every byte, or its mutants mean nothing.
    if (!doc || serialize(*doc) != bytes) {
      *error = "cannot read the fixture " + f + " token by token: " + why;
      return false;
    }
    bases.push_back({QDir(m_o.fixtures).relativeFilePath(f), *doc, true});
  }
  if (bases.empty()) {
    *error = "no fixtures in " + m_o.fixtures;
    return false;
  }
  m_handMade = handMadeInputs();
  for (const HandMade& h : m_handMade) {
    if (h.name.contains("bomb")) continue;  // their mutants would all be slow
    if (auto doc = parseMarshal(h.bytes)) bases.push_back({"hand-made: " + h.name, *doc, false});
  }
  if (!m_o.handMade) m_handMade.clear();
  m_mutator = std::make_unique<Mutator>(std::move(bases));
  return true;
}

bool FuzzSession::moreInputs() const {
  if (m_stopped) return false;
  if (m_o.count > 0 && m_next >= m_o.count) return false;
  if (m_o.durationSec > 0 && m_clock.elapsed() >= qint64(m_o.durationSec) * 1000) return false;
  return true;
}

std::shared_ptr<FuzzSession::Case> FuzzSession::nextCase() {
  auto c = std::make_shared<Case>();
  c->index = m_next++;
  if (c->index < qint64(m_handMade.size())) {
    const HandMade& h = m_handMade[size_t(c->index)];
    c->origin = "hand-made: " + h.name;
    c->bytes = h.bytes;
    ++m_handMadeRun;
  } else {
    Mutant m = m_mutator->make(m_o.seed, quint64(c->index));
    c->origin = "mutant of " + m.base;
    c->steps = m.steps;
    c->bytes = m.bytes;
  }
  c->dir = m_work.filePath(QStringLiteral("cases/%1").arg(c->index));
  QDir().mkpath(c->dir);
  c->file = c->dir + "/input.rxdata";
  writeFile(c->file, c->bytes);
  return c;
}

void FuzzSession::queue(const std::shared_ptr<Case>& c, const QString& name, const QStringList& args,
                        std::function<void(Command&)> after, Limits limits, bool useDefaultLimits) {
  Command cmd;
  cmd.name = name;
  cmd.args = args;
  c->commands.push_back(cmd);
  ++c->pending;
  m_queue.push_back({c, c->commands.size() - 1, useDefaultLimits ? m_o.limits : limits, std::move(after)});
}

void FuzzSession::queueCommands(const std::shared_ptr<Case>& c) {
  static const char* words[] = {"def", "self", "end", "Main", "@", "x"};
  static const char* patterns[] = {"^\\s*def \\w+", "end$", "\\bclass\\b", "(?i)scene", "\\A\\s*#"};
  const auto i = size_t(c->index);
  queue(c, "list", {"list", c->file});
  queue(c, "cat", {"cat", c->file, firstId(c->bytes)});
  const QStringList limit =
      m_o.searchTimeout >= 0 ? QStringList{"--timeout", QString::number(m_o.searchTimeout)} : QStringList();
  queue(c, "search", QStringList{"search"} + limit + QStringList{c->file, words[i % 6]});
  queue(c, "search --regex", QStringList{"search", "--regex"} + limit + QStringList{c->file, patterns[i % 5]});
  queue(c, "resave", {"resave", c->file, c->dir + "/resaved.rxdata"}, [this, c](Command& cmd) { afterResave(c, cmd); });
}

void FuzzSession::afterResave(const std::shared_ptr<Case>& c, Command& cmd) {
  if (cmd.outcome != Outcome::Accepted) return;
  c->resaved = readFile(c->dir + "/resaved.rxdata");
  const ResaveVerdict v = checkResave(c->bytes, c->resaved, m_encodings);
  if (v.trailing) ++m_trailing;
  switch (v.kind) {
    case ResaveVerdict::Changed:
      cmd.outcome = Outcome::Changed;
      cmd.detail = v.detail;
      break;
    case ResaveVerdict::EncodingChanged:
      cmd.outcome = Outcome::Changed;
      cmd.detail = "only an encoding mark: " + v.detail;
      ++m_encodingOnly;
      break;
    case ResaveVerdict::Unchecked:
      ++m_unchecked;
      ++m_uncheckedWhy[normalized(v.detail, m_work.path())];
      break;
    case ResaveVerdict::Same:
      break;
  }
  // What the store wrote it must read again, and keep as it is.
  queue(c, "resave the resaved", {"resave", c->dir + "/resaved.rxdata", c->dir + "/again.rxdata"},
        [this, c](Command& k) {
          if (k.outcome == Outcome::Refused) {
            k.outcome = Outcome::Changed;
            k.detail = "the store refuses its own save: " + telling(k.result.err);
          } else if (k.outcome == Outcome::Accepted) {
            const ResaveVerdict again = checkResave(c->resaved, readFile(c->dir + "/again.rxdata"), m_encodings);
            if (again.kind == ResaveVerdict::Changed || again.kind == ResaveVerdict::EncodingChanged) {
              k.outcome = Outcome::Changed;
              k.detail = "resaving the resaved file: " + again.detail;
            }
          }
        });
  // Every other accepted input is saved once more into a failing file system.
  if (c->index % 2) return;
  const SaveFault fault(int((c->index / 2) % SaveFault::kinds), c->dir + "/fault", c->bytes, c->resaved.size());
  Limits limits = m_o.limits;
  limits.fileSize = fault.fileSizeLimit();
  // A good save there is one as good as the plain resave (fresh ids may differ).
  const ResaveVerdict::Kind plain = v.kind;
  auto holdsTheSave = [this, c, plain](const QByteArray& written) {
    return checkResave(c->bytes, written, m_encodings).kind == plain;
  };
  queue(
      c, "resave (" + fault.name() + ")", {"resave", c->file, fault.target()},
      [fault, holdsTheSave](Command& k) {
        if (k.outcome != Outcome::Accepted && k.outcome != Outcome::Refused) return;
        const QString problem = fault.check(k.result.exitCode, holdsTheSave);
        if (problem.isEmpty()) return;
        k.outcome = Outcome::BrokenSave;
        k.detail = fault.name() + ": " + problem;
      },
      limits, false);
}

void FuzzSession::pump() {
  while (int(m_running.size()) < m_o.jobs) {
    if (m_queue.empty()) {
      if (!moreInputs()) break;
      queueCommands(nextCase());
    }
    Job job = std::move(m_queue.front());
    m_queue.pop_front();
    const Command& cmd = job.c->commands[job.command];
    const QString marker = job.c->dir + QStringLiteral("/marker-%1").arg(job.command);
    const QString lookups = job.c->dir + QStringLiteral("/lookups-%1").arg(job.command);
    QProcessEnvironment env = m_env;
    env.insert("SCRIVEL_FUZZ_MARKER", marker);
    env.insert("SCRIVEL_FUZZ_LOOKUP_LOG", lookups);
    auto* run = new ChildRun(m_o.cli, cmd.args, job.c->dir, env, marker, lookups, job.limits, this);
    m_running.push_back(run);
    connect(
        run, &ChildRun::finished, this, [this, run, job] { finishJob(run, job); }, Qt::QueuedConnection);
    run->start();
  }
  if (m_running.empty() && m_queue.empty()) emit idle();
}

void FuzzSession::finishJob(ChildRun* run, Job job) {
  m_running.erase(std::find(m_running.begin(), m_running.end(), run));
  Command& cmd = job.c->commands[job.command];
  cmd.result = run->result();
  cmd.outcome = classify(cmd.result);
  run->deleteLater();
  if (job.after) job.after(job.c->commands[job.command]);
  Command& judged = job.c->commands[job.command];
  ++m_byCommand[judged.name][size_t(judged.outcome)];
  if (--job.c->pending == 0) finishCase(job.c);
  pump();
}

QString FuzzSession::kindOf(const Command& cmd) const {
  QString what;
  if (cmd.outcome == Outcome::CodeRun)
    what = "a planted library was loaded";
  else if (cmd.outcome == Outcome::Lookup)
    what = "opened a planted library's name in " +
           QFileInfo(QString::fromLocal8Bit(cmd.result.lookups.split('\n').first())).path();
  else if (!cmd.detail.isEmpty())
    what = cmd.detail;
  else if (cmd.outcome != Outcome::Hang)
    what = telling(cmd.result.err);
  if (what.trimmed().isEmpty()) what = "(nothing said)";
  return QStringLiteral("%1 | %2").arg(outcomeName(cmd.outcome), normalized(what, m_work.path()));
}

QString FuzzSession::storyOf(const Case& c) const {
  if (c.steps.isEmpty()) return c.origin;
  // The kinds of change, without their places and numbers.
  QStringList kinds;
  for (QString step : c.steps) {
    if (step.startsWith("kept ")) continue;
    step.remove(QRegularExpression(QStringLiteral("^(the root|(\\[\\d+\\])+) ")));
    step = normalized(step, m_work.path());
    if (!kinds.contains(step)) kinds << step;
  }
  kinds.sort();
  const QString base = c.origin.startsWith("mutant of hand-made: ") ? c.origin.mid(10) : QStringLiteral("fixture");
  return "mutant of " + base + ": " + kinds.join("; ");
}

void FuzzSession::finishCase(const std::shared_ptr<Case>& c) {
  Outcome worst = Outcome::Accepted;
  for (const Command& cmd : c->commands) worst = std::min(worst, cmd.outcome);
  ++m_inputs;
  ++m_byInput[size_t(worst)];
  const QString story = storyOf(*c);
  QSet<QString> counted;
  const Command* shown = nullptr;
  for (const Command& cmd : c->commands) {
    if (!isFault(cmd.outcome)) continue;
    const QString kind = kindOf(cmd);
    Kind& k = m_kinds[kind];
    if (!k.commands.contains(cmd.name)) k.commands << cmd.name;
    if (!counted.contains(kind)) {
      ++k.count;
      ++k.stories[story];
    }
    counted << kind;
    if (!shown && cmd.outcome == worst) shown = &cmd;
  }
  if (shown) keep(*c, worst, kindOf(*shown), story);
  QDir(c->dir).removeRecursively();
}

void FuzzSession::keep(const Case& c, Outcome worst, const QString& kind, const QString& story) {
  // A few inputs of each kind and story, and not too many in all.
  int& kept = m_kept[kind + " | " + story];
  if (m_o.out.isEmpty() || kept >= m_o.keepPerKind || m_keptAll >= 1000) return;
  ++kept;
  ++m_keptAll;
  const QString dir = QStringLiteral("%1/%2/%3").arg(m_o.out, slug(outcomeName(worst))).arg(c.index, 6, 10, QChar('0'));
  QDir().mkpath(dir);
  QString& example = m_kinds[kind].example;
  if (example.isEmpty()) example = dir;
  writeFile(dir + "/input.rxdata", c.bytes);
  if (!c.resaved.isEmpty() && worst == Outcome::Changed) writeFile(dir + "/resaved.rxdata", c.resaved);
  QByteArray text;
  text += "input " + QByteArray::number(c.index) + " of seed " + QByteArray::number(m_o.seed) + ": " +
          c.origin.toUtf8() + "\n";
  for (const QString& s : c.steps) text += "  " + s.toUtf8() + "\n";
  text += "worst outcome: " + QByteArray(outcomeName(worst)) + "\nkind: " + kind.toUtf8() + "\n\n";
  for (const Command& cmd : c.commands) {
    QStringList args = cmd.args;
    for (QString& a : args) a.replace(c.dir + "/", QString());
    const RunResult& r = cmd.result;
    text += "scrivel-cli " + args.join(' ').toUtf8() + "\n  " + outcomeName(cmd.outcome);
    if (!cmd.detail.isEmpty()) text += ": " + cmd.detail.toUtf8();
    text += QStringLiteral("\n  %1 %2, %3 ms, peak %4 MiB\n")
                .arg(r.signalled ? "signal" : "exit")
                .arg(r.exitCode)
                .arg(r.ms)
                .arg(r.peakRss >> 20)
                .toUtf8();
    if (!r.err.isEmpty()) text += "  stderr: " + r.err.left(4096).replace(c.dir.toUtf8() + "/", "") + "\n";
    text += "\n";
  }
  writeFile(dir + "/outcome.txt", text);
}

void FuzzSession::progress() {
  if (m_o.quiet) return;
  QStringList faults;
  for (int o = 0; o < kOutcomes; ++o)
    if (isFault(Outcome(o)) && m_byInput[size_t(o)])
      faults << QStringLiteral("%1 %2").arg(outcomeName(Outcome(o))).arg(m_byInput[size_t(o)]);
  std::fprintf(stderr, "scrivel-fuzz: %lld s, %lld inputs; %s\n", m_clock.elapsed() / 1000, m_inputs,
               faults.isEmpty() ? "no faults" : qPrintable(faults.join(", ")));
}

void FuzzSession::summary() {
  QByteArray s;
  auto line = [&s](const QString& l) { s += l.toUtf8() + '\n'; };
  line(QStringLiteral("scrivel-fuzz: seed %1, %2 inputs (%3 hand-made) in %4 s, %5 children at a time")
           .arg(m_o.seed)
           .arg(m_inputs)
           .arg(m_handMadeRun)
           .arg(m_clock.elapsed() / 1000)
           .arg(m_o.jobs));
  line(QStringLiteral("program: %1; limits: %2 s, %3 MiB (%4)")
           .arg(m_o.cli)
           .arg(m_o.limits.timeoutMs / 1000.0)
           .arg(m_o.limits.memoryBytes >> 20)
           .arg(m_o.limits.addressSpace ? "address space and resident" : "resident only"));
  line("inputs by their worst outcome:");
  const Outcome order[] = {Outcome::Refused, Outcome::Accepted, Outcome::Crash,      Outcome::Hang, Outcome::Memory,
                           Outcome::CodeRun, Outcome::Changed,  Outcome::BrokenSave, Outcome::Odd,  Outcome::Lookup};
  for (Outcome o : order) {
    QString l = QStringLiteral("  %1 %2").arg(outcomeName(o), -24).arg(m_byInput[size_t(o)], 8);
    if (o == Outcome::Changed)
      l += QStringLiteral("   (resaves that changed only an encoding mark: %1)").arg(m_encodingOnly);
    if (o == Outcome::Lookup) l += "   (looked for a planted library, none was loaded)";
    line(l);
  }
  line("runs by command:");
  QString head = QStringLiteral("  %1").arg("", -36);
  for (Outcome o : order)
    head += QStringLiteral(" %1").arg(QString::fromLatin1(outcomeName(o)).section(' ', 0, 0).left(8), 8);
  line(head);
  for (auto it = m_byCommand.cbegin(); it != m_byCommand.cend(); ++it) {
    QString l = QStringLiteral("  %1").arg(it.key(), -36);
    for (Outcome o : order) l += QStringLiteral(" %1").arg(it.value()[size_t(o)], 8);
    line(l);
  }
  line(QStringLiteral("resaves of inputs with bytes after their end (dropped by the resave): %1").arg(m_trailing));
  line(QStringLiteral("resaves not compared (this reader could not follow the input): %1").arg(m_unchecked));
  for (auto it = m_uncheckedWhy.cbegin(); it != m_uncheckedWhy.cend(); ++it)
    line(QStringLiteral("  %1  %2").arg(it.value(), 6).arg(it.key()));
  line(QStringLiteral("kinds of fault: %1 (outcome | what happened: inputs [commands] an example; below it the "
                      "inputs that did it)")
           .arg(m_kinds.size()));
  for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it) {
    const Kind& k = it.value();
    line(QStringLiteral("  %1: %2 [%3]%4")
             .arg(it.key())
             .arg(k.count)
             .arg(k.commands.join(", "))
             .arg(k.example.isEmpty() ? QString() : "  " + k.example));
    // The most frequent stories first.
    QList<std::pair<qint64, QString>> stories;
    for (auto st = k.stories.cbegin(); st != k.stories.cend(); ++st) stories.append({-st.value(), st.key()});
    std::sort(stories.begin(), stories.end());
    for (qsizetype i = 0; i < stories.size() && i < 12; ++i)
      line(QStringLiteral("      %1  %2").arg(-stories[i].first, 5).arg(stories[i].second.left(160)));
    if (stories.size() > 12) line(QStringLiteral("      (%1 more)").arg(stories.size() - 12));
  }
  if (!m_o.out.isEmpty()) line("interesting inputs kept in " + m_o.out);
  std::fwrite(s.constData(), 1, size_t(s.size()), stdout);
  std::fflush(stdout);
}

int FuzzSession::run() {
  QString error;
  m_clock.start();
  if (!setUp(&error)) {
    std::fprintf(stderr, "scrivel-fuzz: %s\n", qPrintable(error));
    return 2;
  }
  QEventLoop loop;
  connect(this, &FuzzSession::idle, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  connect(&m_memoryTimer, &QTimer::timeout, this, [this] {
    for (ChildRun* r : m_running) r->checkMemory();
    if (g_stop && !m_stopped) {
      m_stopped = true;
      std::fprintf(stderr, "scrivel-fuzz: stopping after the inputs under way\n");
    }
  });
  connect(&m_progressTimer, &QTimer::timeout, this, &FuzzSession::progress);
  m_memoryTimer.start(20);
  m_progressTimer.start(10000);
  QTimer::singleShot(0, this, &FuzzSession::pump);
  loop.exec();
  m_memoryTimer.stop();
  m_progressTimer.stop();
  summary();
  for (int o = 0; o < kOutcomes; ++o)
    if (isFault(Outcome(o)) && m_byInput[size_t(o)]) return 1;
  return 0;
}

}  // namespace fuzz
