// scrivel-cli: the script store from the command line, through the same bridge,
// data-model script and expressions as the window program.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>

#include "cli/CliTexts.h"
#include "store/GlobalSearchPattern.h"
#include "store/Backups.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "store/RubyMain.h"
#include "store/RubyWrapper.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int kFailed = 1;
constexpr int kWrongCall = 2;
constexpr int kInterrupted = 128 + SIGINT;
constexpr double kDefaultTimeoutSeconds = 30;

// Ctrl+C during a search stops the search cleanly instead of ending the process.
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void onInterrupt(int) { g_interrupted = 1; }

void writeOut(const QByteArray& bytes) { std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout); }

int usage() {
  std::fprintf(stderr, "%s\n", CliText::Usage);
  return kWrongCall;
}

int fail(const char* text, const QByteArray& rubyError = {}) {
  std::fprintf(stderr, "scrivel-cli: %s\n", text);
  if (!rubyError.isEmpty()) std::fprintf(stderr, "%s\n", rubyError.constData());
  return kFailed;
}

// A field of a search row on one line.
QByteArray escapeField(const QByteArray& field) {
  QByteArray out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

class Cli {
 public:
  bool start() {
    m_ruby.setExpressionFromFile(":/store/data_model.rb");
    m_ruby.Evaluate();
    return m_ruby.Succeeded();
  }
  QByteArray error() const { return m_ruby.ErrorMessage(); }

  int load(const QString& file) {
    const EvalValue renumbered = m_ruby.EvalString(Expr::LoadScripts(file));
    if (!m_ruby.Succeeded()) return fail(CliText::LoadFailed, m_ruby.ErrorMessage());
    if (const qint64 n = renumbered.toInteger(); n > 0)
      std::fprintf(stderr, "scrivel-cli: %s\n", CliText::DuplicateIds(n).constData());
    return 0;
  }

  int list() {
    const EvalValue names = m_ruby.EvalString(Expr::GetScriptNames());
    if (!m_ruby.Succeeded() || !names.isArray()) return fail(CliText::NamesFailed, m_ruby.ErrorMessage());
    QByteArray out;
    const QList<EvalValue>& all = names.toArray();
    for (qsizetype i = 0; i < all.size(); ++i)
      out += QByteArray::number(i) + ": " + QString::fromUtf8(all[i].toBytes()).toUtf8() + "\n";
    writeOut(out);
    return 0;
  }

  int cat(ScriptId id) {
    const EvalValue text = m_ruby.EvalString(Expr::GetScript(id));
    if (!m_ruby.Succeeded()) return fail(CliText::ReadFailed, m_ruby.ErrorMessage());
    writeOut(text.toBytes());
    return 0;
  }

  int search(const QString& text, bool regex, bool caseSensitive, double timeoutSeconds) {
    if (g_interrupted) return interrupted();
    TEvalWatch watch;
    watch.timeLimitMs = int(qMin(timeoutSeconds * 1000.0 + 0.5, 2.0e9));
    if (timeoutSeconds > 0 && watch.timeLimitMs == 0) watch.timeLimitMs = 1;
    watch.keepGoing = [] { return !g_interrupted; };
    m_ruby.EvalString(Expr::GlobalSearch(GlobalSearchPattern(text, regex, caseSensitive)), watch);
    if (g_interrupted) return interrupted();
    if (m_ruby.StopReason() == TEvalStop::TimedOut) {
      std::fprintf(stderr, "scrivel-cli: %s\n", CliText::SearchTimedOut(timeoutSeconds).constData());
      return kFailed;
    }
    if (!m_ruby.Succeeded()) {
      RubyWrapper::AssignGlobal("results", RubyWrapper::Nil());
      return fail(CliText::SearchFailed, m_ruby.ErrorMessage());
    }
    // The rows are read straight from $results and then dropped, as the window does.
    RubyValue rows = RubyWrapper::ReadGlobal("results");
    QByteArray out;
    for (long i = 0, n = RubyWrapper::ArrayLength(rows); i < n; ++i) {
      RubyValue row = RubyWrapper::ArrayElement(rows, i);
      for (long f = 0; f < 6; ++f) {
        if (f) out += '\t';
        out += escapeField(RubyWrapper::StringBytes(RubyWrapper::ArrayElement(row, f)));
      }
      out += '\n';
    }
    RubyWrapper::AssignGlobal("results", RubyWrapper::Nil());
    if (g_interrupted) return interrupted();
    writeOut(out);
    // Scripts whose text is damaged were passed over: the result is not complete.
    RubyValue damaged = RubyWrapper::ReadGlobal("damaged_scripts");
    const long broken = RubyWrapper::ArrayLength(damaged);
    for (long i = 0; i < broken; ++i) {
      RubyValue d = RubyWrapper::ArrayElement(damaged, i);
      auto field = [&](long f) { return RubyWrapper::StringBytes(RubyWrapper::ArrayElement(d, f)); };
      std::fprintf(stderr, "scrivel-cli: Script '%s' (id %s): %s (zlib: %s)\n", field(0).constData(),
                   field(1).constData(), CliText::NotSearched, field(2).constData());
    }
    RubyWrapper::AssignGlobal("damaged_scripts", RubyWrapper::Nil());
    return broken > 0 ? kFailed : 0;
  }

  int save(const QString& file) {
    keepBackup(file);
    m_ruby.EvalString(Expr::SaveScripts(file));
    return m_ruby.Succeeded() ? 0 : fail(CliText::SaveFailed, m_ruby.ErrorMessage());
  }

  // Puts version N back through the same safe write as a save, the file it replaces
  // kept first.
  int restore(const QString& file, int number) {
    const std::optional<TBackups::Version> version = TBackups(file).Find(number);
    if (!version) return fail(CliText::NoSuchBackup);
    // Keeping the current file may drop the oldest version, which may be this one.
    QTemporaryFile copy;
    QFile source(version->Path);
    if (!copy.open() || !source.open(QIODevice::ReadOnly) || copy.write(source.readAll()) != version->Size ||
        !copy.flush())
      return fail(CliText::RestoreFailed, (version->Path + ": " + source.errorString()).toLocal8Bit());
    // Only a version that loads as any script file does replaces the file, which is
    // kept first.
    m_ruby.EvalString(Expr::LoadScripts(copy.fileName()));
    if (!m_ruby.Succeeded()) return fail(CliText::RestoreFailed, m_ruby.ErrorMessage());
    const std::optional<int> kept = keepBackup(file);
    m_ruby.EvalString(Expr::RestoreScripts(file, copy.fileName()));
    if (!m_ruby.Succeeded()) return fail(CliText::RestoreFailed, m_ruby.ErrorMessage());
    QByteArray out = "Restored backup " + QByteArray::number(number) + ".";
    if (kept && *kept > 0) out += " The file it replaced is backup " + QByteArray::number(*kept) + ".";
    writeOut(out + "\n");
    return 0;
  }

 private:
  // A cache that cannot take the copy never stops the save; it is said once.
  std::optional<int> keepBackup(const QString& file) {
    QString why;
    const std::optional<int> kept = TBackups(file).Keep(&why);
    if (!kept && !m_backupReported) {
      m_backupReported = true;
      std::fprintf(stderr, "scrivel-cli: %s %s\n", CliText::NoBackup, why.toLocal8Bit().constData());
    }
    return kept;
  }

  static int interrupted() {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::Interrupted);
    return kInterrupted;
  }

  TRubyEval m_ruby;
  bool m_backupReported = false;
};

int listBackups(const QString& file) {
  const QList<TBackups::Version> versions = TBackups(file).List();
  if (versions.isEmpty()) {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::NoBackups);
    return 0;
  }
  QByteArray out;
  for (const TBackups::Version& v : versions) {
    out += QByteArray::number(v.Number) + "  " + v.Time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8() +
           "  " + QByteArray::number(v.Size) + " bytes  " +
           (v.Scripts >= 0 ? QByteArray::number(v.Scripts) + " scripts" : QByteArray(CliText::NotACollection)) + "\n";
  }
  writeOut(out);
  return 0;
}

// A backup number as backups lists it: decimal digits, no sign, from 1.
std::optional<int> parseNumber(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,8}$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  return text.toInt();
}

int run(const QStringList& args) {
  if (args.contains("--help") || args.contains("-h")) {
    std::printf("%s\n%s\n", CliText::Usage, CliText::Help);
    return 0;
  }
  if (args.isEmpty()) return usage();
  const QString command = args.first();
  QStringList positional;
  bool regex = false, caseSensitive = false, optionsEnd = false;
  double timeout = kDefaultTimeoutSeconds;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QString& a = args[i];
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && command == "search" && a == "--regex") {
      regex = true;
    } else if (!optionsEnd && command == "search" && a == "--case-sensitive") {
      caseSensitive = true;
    } else if (!optionsEnd && command == "search" && a == "--timeout") {
      bool ok = false;
      timeout = args.value(++i).toDouble(&ok);
      if (!ok || !(timeout >= 0)) {
        std::fprintf(stderr, "scrivel-cli: %s\n", CliText::BadTimeout);
        return usage();
      }
    } else if (!optionsEnd && a.startsWith("--")) {
      return usage();
    } else {
      positional << a;
    }
  }
  const QStringList one = {"list", "backups"}, two = {"cat", "search", "resave", "restore"};
  const int wanted = one.contains(command) ? 1 : two.contains(command) ? 2 : -1;
  if (wanted < 0 || positional.size() != wanted) return usage();
  const std::optional<ScriptId> id = command == "cat" ? ScriptId::Parse(positional[1].toLatin1()) : std::nullopt;
  if (command == "cat" && !id) {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::BadId);
    return usage();
  }
  const std::optional<int> number = command == "restore" ? parseNumber(positional[1]) : std::nullopt;
  if (command == "restore" && !number) {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::BadNumber);
    return usage();
  }
  if (command == "backups") return listBackups(positional[0]);

  // Only a search takes Ctrl+C itself (main set the handler before anything could
  // take it); the other commands leave it to the interpreter.
  if (command != "search") std::signal(SIGINT, SIG_DFL);
  Cli cli;
  if (command == "search") std::signal(SIGINT, onInterrupt);  // whatever the interpreter set up
  if (!cli.start()) return fail(CliText::RubyInitFailed, cli.error());
  // The file to restore need not load: it may be the reason to restore.
  if (command == "restore") return cli.restore(positional[0], *number);
  if (int r = cli.load(positional[0])) return r;
  if (command == "list") return cli.list();
  if (command == "cat") return cli.cat(*id);
  if (command == "search") return cli.search(positional[1], regex, caseSensitive, timeout);
  return cli.save(positional[1]);
}

}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  std::signal(SIGINT, onInterrupt);
  QCoreApplication app(argc, argv);
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const int rc = run(app.arguments().mid(1));
  std::fflush(stdout);
  return rc;
}
