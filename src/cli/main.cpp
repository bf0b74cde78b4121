// scrivel-cli: the script store from the command line, through the same bridge,
// data-model script and expressions as the window program.
#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>

#include "cli/CliTexts.h"
#include "search/GlobalSearchPattern.h"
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
    m_ruby.EvalString(Expr::SaveScripts(file));
    return m_ruby.Succeeded() ? 0 : fail(CliText::SaveFailed, m_ruby.ErrorMessage());
  }

 private:
  static int interrupted() {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::Interrupted);
    return kInterrupted;
  }

  TRubyEval m_ruby;
};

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
  const int wanted = command == "list" ? 1 : (command == "cat" || command == "search" || command == "resave") ? 2 : -1;
  if (wanted < 0 || positional.size() != wanted) return usage();
  const std::optional<ScriptId> id = command == "cat" ? ScriptId::Parse(positional[1].toLatin1()) : std::nullopt;
  if (command == "cat" && !id) {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::BadId);
    return usage();
  }

  // Only a search takes Ctrl+C itself (main set the handler before anything could
  // take it); the other commands leave it to the interpreter.
  if (command != "search") std::signal(SIGINT, SIG_DFL);
  Cli cli;
  if (command == "search") std::signal(SIGINT, onInterrupt);  // whatever the interpreter set up
  if (!cli.start()) return fail(CliText::RubyInitFailed, cli.error());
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
