// Figures for the script files: export and import as scrivel-cli runs them, in
// process through the bridge, beside a plain ruby process that writes and reads the
// texts the straightforward way (no manifest checks, no kept file names, no marks).
// Usage: bench_scriptfiles [ROUNDS]   (run from anywhere; reads the fixtures)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "BenchFiles.h"
#include "Timing.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"

namespace {

int g_rounds = 7;

double medianMs(const std::function<void()>& op, const std::function<void()>& before = {}) {
  return Measure(g_rounds, op, before).median;
}

class Bench {
 public:
  Bench() {
    if (!m_store.Ready()) fail("store", m_store.StartError());
  }

  static void fail(const char* what, const QByteArray& why) {
    std::fprintf(stderr, "%s failed: %s\n", what, why.constData());
    std::exit(1);
  }

  void load(const QString& file) {
    const auto loaded = m_store.Load(QFile::encodeName(file), TScriptStore::Ids::AsInFile);
    if (!loaded) fail("load", loaded.Message);
  }
  void exportTo(const QString& dir) {
    const auto done = m_store.Export(QFile::encodeName(dir));
    if (!done) fail("export", done.Message);
  }
  // As scrivel-cli import: the target's records first (when there is one), then the
  // folder, then the safe save.
  void importTo(const QString& dir, const QString& file) {
    TScriptStore store;
    if (QFileInfo::exists(file) && !store.Load(QFile::encodeName(file), TScriptStore::Ids::AsInFile))
      fail("load", file.toUtf8());
    const auto done = store.Import(QFile::encodeName(dir), false);
    if (!done) fail("import", done.Message);
    store.ForgetReplaced();
    const auto saved = store.Save(QFile::encodeName(file));
    if (!saved) fail("save", saved.Message);
  }

 private:
  TScriptStore m_store;
};

// The plain ruby program's "operation milliseconds" lines.
std::map<QString, double> plainRuby(const QString& script, const QString& file, const QString& work) {
  std::map<QString, double> out;
  const QString ruby = QStandardPaths::findExecutable("ruby");
  if (ruby.isEmpty()) return out;
  QProcess p;
  p.start(ruby, {"--disable-gems", "-e", script, "--", file, work + "/plain", work + "/plain.rxdata",
                 QString::number(g_rounds)});
  p.waitForFinished(-1);
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() >= 2) out[QString::fromLatin1(parts[0])] = parts[1].toDouble();
  }
  if (out.empty()) std::fprintf(stderr, "plain ruby: %s\n", p.readAllStandardError().constData());
  return out;
}

void row(const char* label, double ours, double plain = -1) {
  std::printf("  %-52s %8.2f ms", label, ours);
  if (plain > 0) std::printf("   plain ruby %8.2f ms  (ours/plain %5.2f)", plain, ours / plain);
  std::printf("\n");
}

void runOn(Bench& b, const QString& file, const QString& title, const QString& work, const QString& plainScript) {
  std::printf("\n%s (%lld bytes)\n", qPrintable(title), static_cast<long long>(QFileInfo(file).size()));
  std::map<QString, double> plain = plainRuby(plainScript, file, work);
  const QString dir = work + "/scripts";
  const QString out = work + "/imported.rxdata";
  b.load(file);
  row("export into an empty folder (every file written)",
      medianMs([&] { b.exportTo(dir); }, [&] { QDir(dir).removeRecursively(); }), plain["export"]);
  row("export again, nothing changed (files compared)", medianMs([&] { b.exportTo(dir); }));
  row("import into a new file (every text compressed)",
      medianMs([&] { b.importTo(dir, out); }, [&] { QFile::remove(out); }), plain["import"]);
  QFile::remove(out);
  QFile::copy(file, out);
  QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner);
  row("import over the file (unchanged texts kept)", medianMs([&] { b.importTo(dir, out); }));
}

}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  QCoreApplication app(argc, argv);
  if (argc > 1) g_rounds = std::max(1, atoi(argv[1]));
  QTemporaryDir work;
  QFile plainFile(":/bench/plain_files.rb");
  if (!plainFile.open(QIODevice::ReadOnly)) return 1;
  const QString plainScript = QString::fromUtf8(plainFile.readAll());

  Bench b;
  std::printf(
      "Script files figures, median of %d rounds (the collection already loaded for export). plain ruby:\n"
      "the ruby binary writing each text to a file and a list, and reading them back into a saved file,\n"
      "without checks, kept names or marks.\n",
      g_rounds);
  const QString essentials = QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Data/Scripts.rxdata");
  runOn(b, essentials, "Essentials, 223 scripts", work.path(), plainScript);
  const QString big = work.filePath("Scripts10x.rxdata");
  if (!BenchFiles::Repeat(essentials, big, 10)) return 1;
  runOn(b, big, "Essentials x10, 2230 scripts (fresh ids)", work.path(), plainScript);
  return 0;
}
