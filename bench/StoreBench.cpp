// Figures for the script store: the operations the window runs on every user action,
// in process through the bridge, beside a plain ruby process doing the same the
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

#include "store/GlobalSearchPattern.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "store/RubyMain.h"
#include "store/RubyWrapper.h"
#include "Timing.h"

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
      {"search: plain text found often (\"pokemon\", any case)", "pokemon", false, false, "(?i)pokemon",
       {"-i", "-F", "pokemon"}},
      {"search: regexp (^\\s*def\\s+\\w+)", "^\\s*def\\s+\\w+", true, true, "^\\s*def\\s+\\w+", {"^\\s*def\\s+\\w+"}},
      {"search: text found nowhere", "xyzzy nowhere", false, false, "(?i)xyzzy nowhere", {"-i", "-F", "xyzzy nowhere"}},
  };
  return s;
}

class Bench {
 public:
  Bench() {
    m_ruby.setExpressionFromFile(":/store/data_model.rb");
    m_ruby.Evaluate();
    if (!m_ruby.Succeeded()) fail("data model");
  }

  void fail(const char* what) {
    std::fprintf(stderr, "%s failed: %s\n", what, m_ruby.ErrorMessage().constData());
    std::exit(1);
  }

  EvalValue eval(const QByteArray& src, const char* what) {
    EvalValue v = m_ruby.EvalString(src);
    if (!m_ruby.Succeeded()) fail(what);
    return v;
  }

  // Opening a collection as the window does: load, then the names for the list.
  QList<QString> openWithNames(const QString& file) {
    eval(Expr::LoadScripts(file), "load");
    EvalValue names = eval(Expr::GetScriptNames(), "names");
    QList<QString> out;
    for (const EvalValue& n : names.toArray()) out << QString::number(out.size()) + ": " + QString::fromUtf8(n.toBytes());
    return out;
  }

  QList<QByteArray> ids() {
    EvalValue v = eval("$scripts.map { |s| s[0].to_s }", "ids");
    QList<QByteArray> out;
    for (const EvalValue& e : v.toArray()) out << e.toBytes();
    return out;
  }

  qint64 readAll(const QList<QByteArray>& ids) {
    qint64 bytes = 0;
    for (const QByteArray& id : ids) bytes += eval(Expr::GetScript(*ScriptId::Parse(id)), "get_script").toBytes().size();
    return bytes;
  }

  // The search alone, rows left in Ruby.
  void searchOnly(const Search& s) {
    eval(Expr::GlobalSearch(GlobalSearchPattern(s.text, s.regex, s.caseSensitive)), "global_search");
    RubyWrapper::AssignGlobal("results", RubyWrapper::Nil());
  }

  // One search as the window runs it, rows read into window-side texts.
  int search(const Search& s) {
    eval(Expr::GlobalSearch(GlobalSearchPattern(s.text, s.regex, s.caseSensitive)), "global_search");
    RubyValue rows = RubyWrapper::ReadGlobal("results");
    const long n = RubyWrapper::ArrayLength(rows);
    QList<QStringList> list;
    list.reserve(n);
    for (long i = 0; i < n; ++i) {
      RubyValue row = RubyWrapper::ArrayElement(rows, i);
      QStringList texts;
      for (long f = 0; f < 6; ++f) texts << QString::fromUtf8(RubyWrapper::StringBytes(RubyWrapper::ArrayElement(row, f)));
      list << texts;
    }
    RubyWrapper::AssignGlobal("results", RubyWrapper::Nil());
    return int(list.size());
  }

  void save(const QString& file) { eval(Expr::SaveScripts(file), "save"); }

  // What the main window does at start, and again after every script run.
  void evaluateDataModel() {
    m_ruby.Evaluate();
    if (!m_ruby.Succeeded()) fail("data model");
  }

  // Ten copies of every record under fresh ids.
  void makeTenfold(const QString& from, const QString& to) {
    eval(Expr::LoadScripts(from), "load");
    eval("big = []; 10.times { |k| $scripts.each { |s| big << [nil, s[1].dup, s[2].dup] } };"
         "$scripts = []; big.each { |r| insert($scripts.size, r[2], r[1], nil, false) }",
         "tenfold");
    save(to);
  }

  // Every text as one file, for ripgrep.
  void extract(const QString& dir) {
    int i = 0;
    for (const QList<EvalValue> ids = eval("$scripts.map { |s| s[0].to_s }", "ids").toArray(); const EvalValue& id : ids) {
      QFile f(dir + "/" + QString::number(i++) + "_" + QString::fromLatin1(id.toBytes()) + ".rb");
      if (f.open(QIODevice::WriteOnly)) f.write(eval(Expr::GetScript(*ScriptId::Parse(id.toBytes())), "get_script").toBytes());
    }
  }

 private:
  TRubyEval m_ruby;
};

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

  const QList<QByteArray> ids = b.ids();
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
  row("evaluate the data-model script", medianMs([&] { b.evaluateDataModel(); }));
  const QString essentials = QStringLiteral(SCRIVEL_FIXTURES "/essentials-gen5-v17.2/Data/Scripts.rxdata");
  std::printf(
      "Store figures, median of %d rounds. ruby: the same operation in a plain ruby process, the\n"
      "straightforward way (its load does not decompress, its reads and searches do); rg: ripgrep over\n"
      "the texts as files, one process per search.\n",
      g_rounds);
  runOn(b, essentials, "Essentials", work.path(), plainScript);
  const QString big = work.filePath("Scripts10x.rxdata");
  b.makeTenfold(essentials, big);
  runOn(b, big, "Essentials x10 (fresh ids)", work.path(), plainScript);
  return 0;
}
