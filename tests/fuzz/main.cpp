// scrivel-fuzz: feeds the script store mutated and hand-made collections through
// scrivel-cli and sorts what happens; exits 1 when any input found a fault.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "FuzzSession.h"
#include "store/RubyMain.h"

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  QCoreApplication app(argc, argv);
  QCommandLineParser p;
  p.setApplicationDescription(
      "Runs scrivel-cli (list, cat, search, resave and saves into failing file systems) on mutated fixture "
      "collections and hand-made attacks, each run in its own child process under a time and memory limit, and "
      "counts the outcomes: refused, accepted, crash, hang, memory over the cap, code run, resave that changed a "
      "value, broken save; and lookups of planted library names.");
  p.addHelpOption();
  const QCommandLineOption cli("cli", "The scrivel-cli to test.", "path", QStringLiteral(SCRIVEL_CLI));
  const QCommandLineOption seed("seed", "Seed of the mutations (input n of a seed is always the same).", "n", "1");
  const QCommandLineOption count("count", "Stop after this many inputs, hand-made ones included.", "n", "0");
  const QCommandLineOption duration("duration", "Stop making inputs after this many seconds.", "s", "0");
  const QCommandLineOption fixtures("fixtures", "Folder searched for *.rxdata to mutate.", "folder",
                                    QStringLiteral(SCRIVEL_FIXTURES));
  const QCommandLineOption only("only", "Mutate only fixtures whose path contains this (repeatable).", "text");
  const QCommandLineOption jobs("jobs", "Children at a time.", "n", "2");
  const QCommandLineOption timeout("timeout", "Wall-clock limit of one run.", "s", "10");
  const QCommandLineOption searchTimeout("search-timeout", "Give search this --timeout (the store's own limit).", "s");
  const QCommandLineOption memory("memory-mb", "Memory cap of one run (0: none).", "MiB", "1536");
  const QCommandLineOption residentOnly("resident-only",
                                        "Cap resident memory only, not the address space (for sanitizer builds).");
  const QCommandLineOption out("out", "Keep interesting inputs with their outcomes here.", "folder");
  const QCommandLineOption keep("keep", "Inputs kept per kind of fault.", "n", "3");
  const QCommandLineOption noHandMade("no-hand-made", "Only mutants, no hand-made inputs.");
  const QCommandLineOption canary("canary", "The library planted as encoding libraries.", "path",
                                  QStringLiteral(SCRIVEL_FUZZ_CANARY));
  const QCommandLineOption lookups("lookups", "The library preloaded to note lookups of planted names (\"\": none).",
                                   "path", QStringLiteral(SCRIVEL_FUZZ_LOOKUPS));
  const QCommandLineOption quiet("quiet", "No progress lines.");
  p.addOptions({cli, seed, count, duration, fixtures, only, jobs, timeout, searchTimeout, memory, residentOnly, out,
                keep, noHandMade, canary, lookups, quiet});
  p.process(app);

  fuzz::Options o;
  o.cli = p.value(cli);
  o.canaryLibrary = p.value(canary);
  o.lookupLibrary = p.value(lookups);
  o.fixtures = p.value(fixtures);
  o.only = p.values(only);
  o.seed = p.value(seed).toULongLong();
  o.count = p.value(count).toLongLong();
  o.durationSec = p.value(duration).toInt();
  o.jobs = qBound(1, p.value(jobs).toInt(), 64);
  o.limits.timeoutMs = int(p.value(timeout).toDouble() * 1000);
  if (p.isSet(searchTimeout)) o.searchTimeout = p.value(searchTimeout).toDouble();
  o.limits.memoryBytes = p.value(memory).toLongLong() << 20;
  o.limits.addressSpace = !p.isSet(residentOnly);
  o.out = p.value(out);
  o.keepPerKind = p.value(keep).toInt();
  o.handMade = !p.isSet(noHandMade);
  o.quiet = p.isSet(quiet);
  if (o.count <= 0 && o.durationSec <= 0) {
    std::fprintf(stderr, "scrivel-fuzz: give --count or --duration\n");
    return 2;
  }
  fuzz::FuzzSession session(o);
  return session.run();
}
