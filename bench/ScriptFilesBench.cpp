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

#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "store/RubyMain.h"
#include "store/ScriptFileExpressions.h"
#include "Timing.h"

namespace {

int g_rounds = 7;

double medianMs(const std::function<void()>& op, const std::function<void()>& before = {}) {
  return Measure(g_rounds, op, before).median;
}

class Bench {
 public:
  Bench() {
    m_model.setExpressionFromFile(":/store/data_model.rb");
    m_model.Evaluate();
    if (!m_model.Succeeded()) fail(m_model, "data model");
    m_files.setExpressionFromFile(":/store/script_files.rb");
    m_files.Evaluate();
    if (!m_files.Succeeded()) fail(m_files, "script files");
  }

  static void fail(const TRubyEval& r, const char* what) {
    std::fprintf(stderr, "%s failed: %s\n", what, r.ErrorMessage().constData());
    std::exit(1);
  }
  EvalValue eval(TRubyEval& r, const QByteArray& src, const char* what) {
    EvalValue v = r.EvalString(src);
    if (!r.Succeeded()) fail(r, what);
    return v;
  }

  void load(const QString& file) { eval(m_model, Expr::LoadScripts(file), "load"); }
  void exportTo(const QString& dir) { eval(m_files, Expr::ExportScriptFiles(dir), "export"); }
  // As scrivel-cli import: the target's records first (when there is one), then the
  // folder, then the safe save.
  void importTo(const QString& dir, const QString& file) {
    if (QFileInfo::exists(file)) load(file);
    else eval(m_model, "$scripts = []", "empty");
    eval(m_files, Expr::ImportScriptFiles(dir, false), "import");
    eval(m_files, Expr::ForgetReplacedScripts(), "forget");
    eval(m_model, Expr::SaveScripts(file), "save");
  }
  // Ten copies of every record under fresh ids.
  void makeTenfold(const QString& from, const QString& to) {
    load(from);
    eval(m_model,
         "big = []; 10.times { |k| $scripts.each { |s| big << [nil, s[1].dup, s[2].dup] } };"
         "$scripts = []; big.each { |r| insert($scripts.size, r[2], r[1], nil, false) }",
         "tenfold");
    eval(m_model, Expr::SaveScripts(to), "save");
  }

 private:
  TRubyEval m_model;
  TRubyEval m_files;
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
  row("import into a new file (every text compressed)", medianMs([&] { b.importTo(dir, out); }, [&] { QFile::remove(out); }),
      plain["import"]);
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
  b.makeTenfold(essentials, big);
  runOn(b, big, "Essentials x10, 2230 scripts (fresh ids)", work.path(), plainScript);
  return 0;
}
