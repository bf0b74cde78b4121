// Figures for the script store: the operations the window runs on every user action,
// in process through the store, beside a plain ruby process doing the same the
// straightforward way, and ripgrep over the same texts as files.
// Usage: bench_store [ROUNDS]   (run from anywhere; reads the fixtures)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "BenchFiles.h"
#include "Timing.h"
#include "store/RubyEval.h"
#include "store/RubyMain.h"
#include "store/ScriptStore.h"
#include "store/StoreProgram.h"

namespace {

int g_rounds = 9;

double medianMs(const std::function<void()>& op, int rounds = g_rounds) { return Measure(rounds, op).median; }

struct Search {
  const char* label;
  QString text;
  bool regex;
  bool caseSensitive;
  QString plainSource;  // the same pattern for the plain ruby process
  QStringList rgArgs;   // and for ripgrep
};

const QList<Search>& searches() {
  static const QList<Search> s = {
      {"search: plain text found often (\"pokemon\", any case)",
       "pokemon",
       false,
       false,
       "(?i)pokemon",
       {"-i", "-F", "pokemon"}},
      {"search: regexp (^\\s*def\\s+\\w+)", "^\\s*def\\s+\\w+", true, true, "^\\s*def\\s+\\w+", {"^\\s*def\\s+\\w+"}},
      {"search: text found nowhere", "xyzzy nowhere", false, false, "(?i)xyzzy nowhere", {"-i", "-F", "xyzzy nowhere"}},
  };
  return s;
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

  // Opening a collection as the window does: load, then the names for the list.
  QList<QString> openWithNames(const QString& file) {
    const auto loaded = m_store.Load(QFile::encodeName(file), TScriptStore::Ids::FreshForDuplicates);
    if (!loaded) fail("load", loaded.Message);
    QList<QString> out;
    for (const QByteArray& n : m_store.Names().Value) out << QString::number(out.size()) + ": " + QString::fromUtf8(n);
    return out;
  }

  QList<ScriptId> ids() {
    QList<ScriptId> out;
    for (int i = 0, n = m_store.Count(); i < n; ++i) out << *m_store.IdAt(i);
    return out;
  }

  qint64 readAll(const QList<ScriptId>& ids) {
    qint64 bytes = 0;
    for (const ScriptId id : ids) bytes += m_store.Text(id).Value.size();
    return bytes;
  }

  static TSearchQuery query(const Search& s) { return {s.text.toUtf8(), s.regex, s.caseSensitive}; }

  // The search alone: the rows packed, none read.
  void searchOnly(const Search& s) {
    const auto found = m_store.Search(query(s));
    if (!found) fail("search", found.Message);
  }

  // One search with every row read into texts, as a list that showed them all would.
  int search(const Search& s) {
    const auto found = m_store.Search(query(s));
    if (!found) fail("search", found.Message);
    const TSearchRows& rows = found.Value;
    QList<QStringList> list;
    list.reserve(rows.Count());
    for (qsizetype i = 0; i < rows.Count(); ++i)
      list << QStringList{QString::fromUtf8(rows.Name(i)),    QString::number(rows.Line(i)),
                          QString::fromUtf8(rows.Context(i)), QString::fromLatin1(rows.IdText(i)),
                          QString::number(rows.Start(i)),     QString::number(rows.End(i))};
    return int(list.size());
  }

  void save(const QString& file) {
    const auto saved = m_store.Save(QFile::encodeName(file));
    if (!saved) fail("save", saved.Message);
  }

  // Every text as one file, for ripgrep.
  void extract(const QString& dir) {
    int i = 0;
    for (const ScriptId id : ids()) {
      QFile f(dir + "/" + QString::number(i++) + "_" + QString::fromLatin1(id.Text()) + ".rb");
      if (f.open(QIODevice::WriteOnly)) f.write(m_store.Text(id).Value);
    }
  }

 private:
  TScriptStore m_store;
};

// What the start costs the store's program from its source: every file evaluated
// again (the module only reopens).
void evaluateProgramSource() {
  for (const QString& file : StoreProgram::Files()) {
    TRubyEval eval;
    eval.SetLabel(file.toUtf8());
    eval.setExpressionFromFile(QStringLiteral(":/store/ruby/") + file);
    eval.Evaluate();
    if (!eval.Succeeded()) Bench::fail("the store's program", eval.ErrorMessage());
  }
}

std::map<QString, double> plainRuby(const QString& script, const QString& file, const QString& savePath) {
  std::map<QString, double> out;
  const QString ruby = QStandardPaths::findExecutable("ruby");
  if (ruby.isEmpty()) return out;
  QStringList args{"--disable-gems", "-e", script, "--", file, savePath, QString::number(g_rounds)};
  for (const Search& s : searches()) args << s.plainSource;
  QProcess p;
  p.start(ruby, args);
  p.waitForFinished(-1);
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() >= 2) out[QString::fromLatin1(parts[0])] = parts[1].toDouble();
  }
  if (out.empty()) std::fprintf(stderr, "plain ruby: %s\n", p.readAllStandardError().constData());
  return out;
}

double ripgrep(const QString& dir, const QStringList& patternArgs) {
  const QString rg = QStandardPaths::findExecutable("rg");
  if (rg.isEmpty()) return -1;
  QStringList args{"--no-config", "-n", "--no-heading", "--color", "never"};
  args << patternArgs << dir;
  return medianMs([&] {
    QProcess p;
    p.start(rg, args);
    p.waitForFinished(-1);
    p.readAllStandardOutput();
  });
}

void row(const char* label, double ours, double plain = -1, double rg = -1) {
  std::printf("  %-58s %8.2f ms", label, ours);
  if (plain > 0) std::printf("   ruby %8.2f ms  (ruby/ours %5.2f)", plain, plain / ours);
  if (rg > 0) std::printf("   rg %6.2f ms  (ours/rg %4.2f)", rg, ours / rg);
  std::printf("\n");
}

void runOn(Bench& b, const QString& file, const QString& title, const QString& work, const QString& plainScript) {
  std::printf("\n%s (%s, %lld bytes)\n", qPrintable(title), qPrintable(QDir(file).dirName()),
              static_cast<long long>(QFileInfo(file).size()));
  std::map<QString, double> plain = plainRuby(plainScript, file, work + "/plain_save.rxdata");

  double open = medianMs([&] { b.openWithNames(file); });
  const int records = int(b.openWithNames(file).size());
  row(qPrintable(QString("open + names (%1 records)").arg(records)), open, plain["load"]);

  const QList<ScriptId> ids = b.ids();
  double read = medianMs([&] { b.readAll(ids); });
  row("read every script (get_script of each id)", read, plain["read"]);

  const QString texts = work + "/texts";
  QDir(texts).removeRecursively();
  QDir().mkpath(texts);
  b.extract(texts);
  int k = 0;
  for (const Search& s : searches()) {
    const int rows = b.search(s);
    double t = medianMs([&] { b.search(s); });
    const QString label = QString("%1: %2 rows").arg(QString::fromUtf8(s.label)).arg(rows);
    row(qPrintable(label), t, plain[QString("search%1").arg(k++)], ripgrep(texts, s.rgArgs));
    row("  of which the search inside the interpreter", medianMs([&] { b.searchOnly(s); }));
  }
  double save = medianMs([&] { b.save(work + "/saved.rxdata"); });
  row("save (temporary file, fsync, rename)", save, plain["save"]);
}

}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  QCoreApplication app(argc, argv);
  if (argc > 1) g_rounds = std::max(1, atoi(argv[1]));
  QTemporaryDir work;
  QFile plainFile(":/bench/plain_store.rb");
  if (!plainFile.open(QIODevice::ReadOnly)) return 1;
  const QString plainScript = QString::fromUtf8(plainFile.readAll());

  Bench b;
  std::printf("\n");
  row("evaluate the store's program (its source)", medianMs([] { evaluateProgramSource(); }));
  const QString essentials = QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Data/Scripts.rxdata");
  std::printf(
      "Store figures, median of %d rounds. ruby: the same operation in a plain ruby process, the\n"
      "straightforward way (its load does not decompress, its reads and searches do); rg: ripgrep over\n"
      "the texts as files, one process per search.\n",
      g_rounds);
  runOn(b, essentials, "Essentials", work.path(), plainScript);
  const QString five = work.filePath("Scripts5MB.rxdata");
  QStringList all = {essentials};
  for (const char* f : {"nf-testbed", "reverseworld", "rpganimation", "rmxp105-default"})
    all << QStringLiteral(SCRIVEL_FIXTURES "/%1/Data/Scripts.rxdata").arg(QLatin1String(f));
  if (!BenchFiles::OfSize(all, five, 5)) return 1;
  runOn(b, five, "5 MB of text (Essentials, then the other fixtures)", work.path(), plainScript);
  const QString big = work.filePath("Scripts10x.rxdata");
  if (!BenchFiles::Repeat(essentials, big, 10)) return 1;
  runOn(b, big, "Essentials x10 (fresh ids)", work.path(), plainScript);
  return 0;
}
