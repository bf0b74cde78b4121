// scrivel-cli: the script store from the command line, through the same store as
// the window program.
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/CliTexts.h"
#include "cli/RunCommand.h"
#include "run/ScriptRunner.h"
#include "run/WorkerProcess.h"
#include "store/Backups.h"
#include "store/NativeFile.h"
#include "store/RubyMain.h"
#include "store/ScriptCheck.h"
#include "store/ScriptStore.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int kFailed = 1;
constexpr int kWrongCall = 2;
constexpr double kDefaultTimeoutSeconds = 30;

// Ctrl+C, SIGTERM and SIGHUP end a command cleanly, where it can stop: a search at
// once, the others before they change anything. A save that has begun runs to
// its end, so what the program reports is what is on disk.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t g_signal = 0;  // the last of them that came
extern "C" void onStopSignal(int sig) { g_signal = sig; }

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

// A stop signal came before the command changed anything.
int stopped() {
  std::fprintf(stderr, "scrivel-cli: %s\n", CliText::Stopped(g_signal).constData());
  return 128 + g_signal;
}

// A field of a search row on one line.
void appendEscaped(QByteArray* out, QByteArrayView field) {
  for (char c : field) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\r':
        *out += "\\r";
        break;
      case '\n':
        *out += "\\n";
        break;
      default:
        *out += c;
    }
  }
}

// A row's line with ">" before and "<" after each replaced part.
QByteArray marked(const QList<TReplaceRows::TPiece>& pieces) {
  QByteArray out;
  for (const TReplaceRows::TPiece& p : pieces) out += p.Marked ? ">" + p.Text + "<" : p.Text;
  return out;
}

class Cli {
 public:
  bool start() { return m_store.Ready(); }
  QByteArray error() const { return m_store.StartError(); }

  // texts: OnDemand where a command reads only names or one text.
  int load(const QByteArray& file, TScriptStore::Texts texts = TScriptStore::Texts::All) {
    const auto loaded = m_store.Load(file, TScriptStore::Ids::AsInFile, texts);
    if (!loaded) return fail(CliText::LoadFailed, loaded.Message);
    sayLeftBehind(loaded.Value.LeftBehindNote);
    return 0;
  }

  int list() {
    const auto names = m_store.Names();
    if (!names) return fail(CliText::NamesFailed, names.Message);
    QByteArray out;
    for (qsizetype i = 0; i < names.Value.size(); ++i)
      out += QByteArray::number(i) + ": " + QString::fromUtf8(names.Value[i]).toUtf8() + "\n";
    writeOut(out);
    return 0;
  }

  int cat(ScriptId id) {
    const auto text = m_store.Text(id);
    if (!text) return fail(CliText::ReadFailed, text.Message);
    writeOut(text.Value);
    return 0;
  }

  int search(const QString& text, bool regex, bool caseSensitive, double timeoutSeconds) {
    if (g_signal) return searchStopped();
    TEvalWatch watch;
    watch.timeLimitMs = int(qMin(timeoutSeconds * 1000.0 + 0.5, 2.0e9));
    if (timeoutSeconds > 0 && watch.timeLimitMs == 0) watch.timeLimitMs = 1;
    watch.keepGoing = [] { return !g_signal; };
    const auto found = m_store.Search({text.toUtf8(), regex, caseSensitive}, watch);
    if (g_signal) return searchStopped();
    if (found.Fault == EStoreFault::TimedOut) {
      std::fprintf(stderr, "scrivel-cli: %s\n", CliText::SearchTimedOut(timeoutSeconds).constData());
      return kFailed;
    }
    if (!found) return fail(CliText::SearchFailed, found.Message);
    // The rows are written straight from the search's buffer.
    const TSearchRows& rows = found.Value;
    QByteArray out;
    for (qsizetype i = 0, n = rows.Count(); i < n; ++i) {
      appendEscaped(&out, rows.Name(i));
      out += '\t';
      out += QByteArray::number(rows.Line(i));
      out += '\t';
      appendEscaped(&out, rows.Context(i));
      out += '\t';
      appendEscaped(&out, rows.IdText(i));
      out += '\t';
      out += QByteArray::number(rows.Start(i));
      out += '\t';
      out += QByteArray::number(rows.End(i));
      out += '\n';
    }
    if (g_signal) return searchStopped();
    writeOut(out);
    if (rows.Capped()) std::fprintf(stderr, "scrivel-cli: %s\n", CliText::FirstRowsShown(rows.Count()).constData());
    // Scripts whose text is damaged were passed over: the result is not complete.
    for (const TSearchRows::TDamaged& d : rows.Damaged())
      std::fprintf(stderr, "scrivel-cli: Script '%s' (id %s): %s (zlib: %s)\n", d.Name.constData(), d.Id.constData(),
                   CliText::NotSearched, d.Message.constData());
    return rows.Damaged().isEmpty() ? 0 : kFailed;
  }

  // Every match replaced as String#gsub does, over every script; saved once (with the
  // backup) unless dryRun, which prints the rows as search does with the new line.
  int replace(const QByteArray& file, const QString& text, const QString& with, bool regex, bool caseSensitive,
              bool dryRun, double timeoutSeconds) {
    if (g_signal) return searchStopped();
    TEvalWatch watch;
    watch.timeLimitMs = int(qMin(timeoutSeconds * 1000.0 + 0.5, 2.0e9));
    if (timeoutSeconds > 0 && watch.timeLimitMs == 0) watch.timeLimitMs = 1;
    watch.keepGoing = [] { return !g_signal; };
    const auto planned = m_store.PlanReplace({text.toUtf8(), regex, caseSensitive}, with.toUtf8(), {}, watch);
    if (g_signal) return searchStopped();
    if (planned.Fault == EStoreFault::TimedOut) {
      std::fprintf(stderr, "scrivel-cli: %s\n", CliText::SearchTimedOut(timeoutSeconds).constData());
      return kFailed;
    }
    if (!planned) return fail(CliText::SearchFailed, planned.Message);
    const TReplaceRows& rows = planned.Value;
    for (const TReplaceRows::TDamaged& d : rows.Damaged())
      std::fprintf(stderr, "scrivel-cli: Script '%s' (id %s): %s (zlib: %s)\n", d.Name.constData(), d.Id.constData(),
                   CliText::NotSearched, d.Message.constData());
    if (rows.Capped()) return fail(CliText::ReplaceCapped(TReplaceRows::Cap, TReplaceRows::MatchCap));
    QList<qsizetype> scriptRows;
    QList<std::pair<ScriptId, QByteArray>> texts;
    for (qsizetype i = 0, n = rows.Count(); i < n; ++i) {
      scriptRows << i;
      if (i + 1 < n && rows.Row(i + 1).Script == rows.Row(i).Script) continue;
      const qsizetype script = rows.Row(i).Script;
      const std::optional<ScriptId> id = rows.ScriptIdOf(script);
      if (!id) return fail(CliText::ReplaceNoId, rows.ScriptName(script).toByteArray());
      texts.append({*id, rows.Replaced(script, scriptRows)});
      scriptRows.clear();
    }
    const QByteArray count = CliText::Replacements(rows.MatchCount(), texts.size());
    if (dryRun) {
      QByteArray out;
      for (qsizetype i = 0, n = rows.Count(); i < n; ++i) {
        appendEscaped(&out, rows.Name(i));
        out += '\t';
        out += QByteArray::number(rows.Line(i));
        out += '\t';
        appendEscaped(&out, marked(rows.Before(i)));
        out += '\t';
        appendEscaped(&out, rows.IdText(i));
        out += '\t';
        out += QByteArray::number(rows.Start(i));
        out += '\t';
        out += QByteArray::number(rows.End(i));
        out += '\t';
        appendEscaped(&out, marked(rows.After(i)));
        out += '\n';
      }
      writeOut(out);
      std::fprintf(stderr, "scrivel-cli: %s (dry run: nothing was changed)\n", count.constData());
      return rows.Damaged().isEmpty() ? 0 : kFailed;
    }
    // An incomplete rename is worse than none.
    if (!rows.Damaged().isEmpty()) return fail(CliText::ReplaceDamaged);
    if (g_signal) return stopped();
    if (!texts.isEmpty()) {
      const auto set = m_store.SetTexts(texts);
      if (!set) return fail(CliText::ReplaceFailed, set.Message);
      if (int r = save(file)) return r;
    }
    writeOut(count + "\n");
    return 0;
  }

  int save(const QByteArray& file) {
    keepBackup(file);
    const auto saved = m_store.Save(file);
    if (!saved) return fail(CliText::SaveFailed, saved.Message);
    sayLeftBehind(saved.Value);
    return 0;
  }

  int exportFiles(const QByteArray& dir) {
    const auto counts = m_store.Export(dir);
    if (!counts) return fail(CliText::ExportFailed, counts.Message);
    writeOut(CliText::Exported(counts.Value.Scripts, counts.Value.Written, counts.Value.Removed));
    return 0;
  }

  // The file's records, where there is one, give their compressed bytes to scripts
  // whose text is unchanged.
  int importFiles(const QByteArray& dir, const QByteArray& file, bool addNew) {
    if (NativeFile::Stat(file).Exists) {
      const auto loaded = m_store.Load(file, TScriptStore::Ids::AsInFile);
      if (!loaded) return fail(CliText::ImportTargetUnreadable, loaded.Message);
    }
    const auto counts = m_store.Import(dir, addNew);
    if (!counts) return fail(CliText::ImportFailed, counts.Message);
    m_store.ForgetReplaced();
    if (g_signal) return stopped();
    if (int r = save(file)) return r;
    writeOut(CliText::Imported(counts.Value.Scripts, counts.Value.Edited, counts.Value.Added));
    return 0;
  }

  // "name:line: message" for every problem of every script, a note on Ruby 1.8 after
  // the first problem of a line that it is about (once a line: the same construct
  // twice on a line is told once). allowRuby18: noted errors, and what follows from
  // them, do not fail.
  int check(bool allowRuby18) {
    const auto rows = m_store.CheckTexts();
    if (!rows) return fail(CliText::CheckFailed, rows.Message);
    TScriptCheck checker;
    if (!checker.Ready()) return fail(CliText::CheckFailed, checker.StartError());
    bool failed = false;
    for (const TScriptStore::TCheckText& script : rows.Value) {
      if (g_signal) return stopped();
      const QByteArray name = script.Name.isEmpty() ? "#" + QByteArray::number(script.Position) : script.Name;
      if (!script.Text) {
        writeOut(name + ":1: " + script.Damage + "\n");
        failed = true;
        continue;
      }
      QByteArray out;
      int notedLine = 0;  // the line whose notes were written last, and those notes
      QStringList notes;
      for (const TSyntaxProblem& p : checker.Check(*script.Text)) {
        const QByteArray place = name + ":" + QByteArray::number(p.Line) + ": ";
        out += place + p.Message;
        if (p.Kind == TSyntaxProblem::EKind::FollowOn) out += CliText::FollowsFrom(p.After);
        out += "\n";
        if (p.Kind == TSyntaxProblem::EKind::Ruby18) {
          if (notedLine != p.Line) notes.clear();
          notedLine = p.Line;
          if (!notes.contains(p.Note)) {
            out += place + "note: " + p.Note.toUtf8() + "\n";
            notes << p.Note;
          }
        }
        if (p.Kind == TSyntaxProblem::EKind::Error || !allowRuby18) failed = true;
      }
      writeOut(out);
    }
    return failed ? kFailed : 0;
  }

  int runScripts(const QString& file, const RunCommand::Options& options) {
    return RunCommand::Run(m_store, file, options, g_signal);
  }

  // Puts version N back through the same safe write as a save, the file it replaces
  // kept first.
  int restore(const QByteArray& file, int number) {
    const std::optional<TBackups::Version> version = TBackups(file).Find(number);
    if (!version) return fail(CliText::NoSuchBackup);
    if (version->OtherFile)
      std::fprintf(stderr, "scrivel-cli: %s\n", CliText::RestoringAnotherFile(number).constData());
    // Keeping the current file may drop the oldest version, which may be this one.
    // Read as a script file is read: a regular file, no more than one may hold.
    QString why;
    const std::optional<QByteArray> bytes = TBackups::Read(*version, &why);
    if (!bytes) return fail(CliText::RestoreFailed, why.toUtf8());
    QTemporaryFile copy;
    if (!copy.open() || copy.write(*bytes) != bytes->size() || !copy.flush())
      return fail(CliText::RestoreFailed, (copy.fileName() + ": " + copy.errorString()).toUtf8());
    // Only a version that loads as any script file does replaces the file, which is
    // kept first.
    const QByteArray copyPath = QFile::encodeName(copy.fileName());
    const auto loaded = m_store.Load(copyPath, TScriptStore::Ids::AsInFile);
    if (!loaded) return fail(CliText::RestoreFailed, loaded.Message);
    if (g_signal) return stopped();
    const std::optional<int> kept = keepBackup(file);
    const auto restored = m_store.Restore(file, copyPath);
    if (!restored) return fail(CliText::RestoreFailed, restored.Message);
    QByteArray out = "Restored backup " + QByteArray::number(number) + ".";
    if (kept && *kept > 0) out += " The file it replaced is backup " + QByteArray::number(*kept) + ".";
    writeOut(out + "\n");
    return 0;
  }

 private:
  // Copies that cut-short saves left beside the file just read or written.
  static void sayLeftBehind(const QByteArray& note) {
    if (!note.isEmpty()) std::fprintf(stderr, "scrivel-cli: %s\n", note.constData());
  }

  // A cache that cannot take the copy never stops the save; it is said once.
  std::optional<int> keepBackup(const QByteArray& file) {
    QString why;
    const std::optional<int> kept = TBackups(file).Keep(&why);
    if (!kept && !m_backupReported) {
      m_backupReported = true;
      std::fprintf(stderr, "scrivel-cli: %s %s\n", CliText::NoBackup, why.toUtf8().constData());
    }
    return kept;
  }

  static int searchStopped() {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::SearchStopped(g_signal).constData());
    return 128 + g_signal;
  }

  TScriptStore m_store;
  bool m_backupReported = false;
};

int listBackups(const QByteArray& file) {
  const TBackups backups(file);
  const QList<TBackups::Version> versions = backups.List();
  if (versions.isEmpty()) {
    std::fprintf(stderr, "scrivel-cli: %s\n", CliText::NoBackups);
    return 0;
  }
  // Where: the file the versions were kept for, and the folder that holds them.
  QByteArray out = CliText::VersionsOf(NativeFile::Shown(backups.KeyPath()).toUtf8(), backups.Folder().toUtf8());
  bool other = false;
  for (const TBackups::Version& v : versions) {
    out += QByteArray::number(v.Number) + "  " + v.Time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8() +
           "  " + QByteArray::number(v.Size) + " bytes  " +
           (v.Scripts >= 0 ? QByteArray::number(v.Scripts) + " scripts" : QByteArray(CliText::NotACollection)) +
           (v.OtherFile ? QByteArray("  ") + CliText::AnotherFile : QByteArray()) + "\n";
    other = other || v.OtherFile;
  }
  writeOut(out);
  std::fflush(stdout);
  if (other) std::fprintf(stderr, "scrivel-cli: %s\n", CliText::AnotherFileNote);
  return 0;
}

// A backup number as backups lists it: decimal digits, no sign, from 1.
std::optional<int> parseNumber(const QByteArray& text) {
  static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,8}$"));
  if (!digits.match(QString::fromLatin1(text)).hasMatch()) return std::nullopt;
  return text.toInt();
}

// The arguments as the system gave them: paths are opened and written exactly as
// they are, also names that are no UTF-8. On Windows the wide command line, each
// argument as UTF-8 (what the file functions take there).
QByteArrayList programArguments(int argc, char** argv) {
  QByteArrayList args;
#ifdef _WIN32
  (void)argc;
  (void)argv;
  for (const QString& a : QCoreApplication::arguments().mid(1)) args << QFile::encodeName(a);
#else
  for (int i = 1; i < argc; ++i) args << QByteArray(argv[i]);
#endif
  return args;
}

int run(const QByteArrayList& args) {
  if (args.contains("--help") || args.contains("-h")) {
    std::printf("%s\n%s\n", CliText::Usage, CliText::Help);
    return 0;
  }
  if (args.isEmpty()) return usage();
  const QByteArray command = args.first();
  QByteArrayList positional;
  bool regex = false, caseSensitive = false, addNew = false, allowRuby18 = false, optionsEnd = false, dryRun = false;
  const bool searches = command == "search" || command == "replace";
  double timeout = kDefaultTimeoutSeconds;
  RunCommand::Options runOptions;
  int runChoices = 0;
  for (qsizetype i = 1; i < args.size(); ++i) {
    const QByteArray& a = args[i];
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && searches && a == "--regex") {
      regex = true;
    } else if (!optionsEnd && searches && a == "--case-sensitive") {
      caseSensitive = true;
    } else if (!optionsEnd && command == "replace" && a == "--dry-run") {
      dryRun = true;
    } else if (!optionsEnd && command == "run" && a == "--all") {
      runOptions.all = true;
      ++runChoices;
    } else if (!optionsEnd && command == "run" && a == "--script" && i + 1 < args.size()) {
      runOptions.all = false;
      runOptions.script = QString::fromUtf8(args[++i]);
      ++runChoices;
    } else if (!optionsEnd && (searches || command == "run") && a == "--timeout") {
      bool ok = false;
      timeout = args.value(++i).toDouble(&ok);
      if (!ok || !(timeout >= 0)) {
        std::fprintf(stderr, "scrivel-cli: %s\n", CliText::BadTimeout);
        return usage();
      }
    } else if (!optionsEnd && command == "import" && a == "--add-new") {
      addNew = true;
    } else if (!optionsEnd && command == "check" && a == "--allow-ruby18") {
      allowRuby18 = true;
    } else if (!optionsEnd && a.startsWith("--")) {
      return usage();
    } else {
      positional << a;
    }
  }
  const QByteArrayList one = {"list", "backups", "check", "run"},
                       two = {"cat", "search", "resave", "restore", "export", "import"};
  const int wanted = one.contains(command) ? 1 : two.contains(command) ? 2 : command == "replace" ? 3 : -1;
  if (wanted < 0 || positional.size() != wanted || runChoices > 1) return usage();
  const std::optional<ScriptId> id = command == "cat" ? ScriptId::Parse(positional[1]) : std::nullopt;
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

  Cli cli;
  if (!cli.start()) return fail(CliText::RubyInitFailed, cli.error());
  // A search says itself that it was stopped.
  if (g_signal && !searches) return stopped();
  // The file to restore need not load: it may be the reason to restore.
  if (command == "restore") return cli.restore(positional[0], *number);
  if (command == "import") return cli.importFiles(positional[0], positional[1], addNew);
  // Names, or one text: only what is read is inflated.
  const bool few = command == "list" || command == "cat";
  if (int r = cli.load(positional[0], few ? TScriptStore::Texts::OnDemand : TScriptStore::Texts::All)) return r;
  if (command == "list") return cli.list();
  if (command == "cat") return cli.cat(*id);
  // The text searched for is text, not a path.
  if (command == "search") return cli.search(QString::fromUtf8(positional[1]), regex, caseSensitive, timeout);
  if (command == "replace")
    return cli.replace(positional[0], QString::fromUtf8(positional[1]), QString::fromUtf8(positional[2]), regex,
                       caseSensitive, dryRun, timeout);
  if (g_signal) return stopped();
  if (command == "export") return cli.exportFiles(positional[1]);
  if (command == "check") return cli.check(allowRuby18);
  if (command == "run") {
    runOptions.timeoutSeconds = timeout;
    return cli.runScripts(QFile::decodeName(positional[0]), runOptions);
  }
  return cli.save(positional[1]);
}

}  // namespace

int main(int argc, char** argv) {
  SCRIVEL_RUBY_INIT_STACK;
  // The child of a run: nothing of the command line's own is needed.
  if (argc == 2 && std::strcmp(argv[1], "runner") == 0) ScriptRunner::Main();
  if (argc == 2 && std::strcmp(argv[1], "worker") == 0) WorkerProcess::Main();
  // Before anything else: the interpreter keeps a handler that is already there.
  for (int sig : kStopSignals) std::signal(sig, onStopSignal);
  QCoreApplication app(argc, argv);
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const int rc = run(programArguments(argc, argv));
  // Every file a command wrote is closed (a save also synced) and the output is
  // flushed here: taking the interpreter and Qt down first would only cost time.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(rc);
}
