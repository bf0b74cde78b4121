#pragma once
// The command-line front's own texts (it shows no boxes, so they are not part of
// the window program's message table).
#include <QByteArray>
#include <QLocale>
#include <csignal>

namespace CliText {
inline constexpr const char* Usage =
    "usage: scrivel-cli list FILE | cat FILE ID | search [--regex] [--case-sensitive] [--timeout SECONDS] "
    "FILE TEXT | replace [--regex] [--case-sensitive] [--dry-run] [--timeout SECONDS] FILE PATTERN REPLACEMENT | "
    "resave FILE OUT | backups FILE | restore FILE N | export FILE DIR | "
    "import [--add-new] DIR FILE | check [--allow-ruby18] FILE | "
    "run [--all | --script NAME] [--timeout SECONDS] FILE | --help";
inline constexpr const char* Help =
    "scrivel-cli: the script collection of an RPG Maker XP project (Scripts.rxdata) from the command line.\n"
    "\n"
    "  list FILE            one line per script: its position, \": \" and its name\n"
    "  cat FILE ID          the text of the script with that id, as raw bytes\n"
    "  search [--regex] [--case-sensitive] [--timeout SECONDS] FILE TEXT\n"
    "                       every line that contains TEXT (a Ruby regular expression without\n"
    "                       its slashes with --regex; case-insensitive unless --case-sensitive):\n"
    "                       name, line, marked line, id, start and end byte, separated by tabs;\n"
    "                       a backslash, tab, CR or LF inside a field is written \\\\, \\t, \\r, \\n;\n"
    "                       stopped after SECONDS (default 30, 0: no limit) or by Ctrl+C;\n"
    "                       when more lines match than a search gives, the first are shown and\n"
    "                       standard error says so\n"
    "  replace [--regex] [--case-sensitive] [--dry-run] [--timeout SECONDS] FILE PATTERN REPLACEMENT\n"
    "                       replace every match of PATTERN in every script (as search reads it)\n"
    "                       as Ruby's gsub does over each script's text: with --regex \\1,\n"
    "                       \\k<name> and \\0 in REPLACEMENT stand for the groups, else it is put in\n"
    "                       as it is; saves FILE once (keeping the version it replaces, as every\n"
    "                       save) and prints the count; scripts without a match keep their\n"
    "                       compressed bytes. --dry-run changes nothing and prints the rows as\n"
    "                       search does, each line with its replaced parts marked, and the same\n"
    "                       line as it would be after the replace; more rows than a search gives\n"
    "                       or a damaged script: nothing is replaced\n"
    "  resave FILE OUT      load FILE and save the collection as OUT\n"
    "  backups FILE         the versions of FILE that saves replaced, oldest first, after a line\n"
    "                       naming the file and where they are kept: number, when that version was\n"
    "                       written, size and script count, and (another file) for versions kept\n"
    "                       for a file that lay at that path before; the last 20 are kept in the\n"
    "                       cache folder (XDG_CACHE_HOME, else ~/.cache), under scrivel/backups\n"
    "  restore FILE N       put version N back into FILE, byte for byte; the file it replaces\n"
    "                       becomes a version itself\n"
    "  export FILE DIR      one .rb file per script in DIR, named by position and name, and\n"
    "                       DIR/manifest.txt with each script's position, id, exact name and\n"
    "                       file; exporting again updates DIR (files of scripts that are gone\n"
    "                       are removed, unchanged files are not written, files that the\n"
    "                       manifest does not list are left alone)\n"
    "  import [--add-new] DIR FILE\n"
    "                       build the collection from DIR's manifest and files and save it as\n"
    "                       FILE; an unchanged script keeps its compressed bytes from FILE.\n"
    "                       A .rb file that the manifest does not list is refused unless\n"
    "                       --add-new adds it, named after its file and with a new id, above\n"
    "                       the last script (Main: the game starts there, so nothing may\n"
    "                       follow it)\n"
    "  check [--allow-ruby18] FILE\n"
    "                       compile every script without running any and list each syntax\n"
    "                       error as \"name:line: message\"; an error on a construct that\n"
    "                       Ruby 1.8 (the game's) accepts gets a \"name:line: note:\" line\n"
    "                       after it, and with --allow-ruby18 such errors do not count\n"
    "  run [--all | --script NAME] [--timeout SECONDS] FILE\n"
    "                       run every script but the last (--all, the default), or the script\n"
    "                       named NAME alone, as Execute all and Execute do in the window: in a\n"
    "                       process of their own, in the project folder (the one above Data),\n"
    "                       against a stand-in of the game library; what they print goes to\n"
    "                       standard output, the first error to standard error as\n"
    "                       \"name:line: message\" (and the note on Ruby 1.8 where it applies),\n"
    "                       then its backtrace; stopped after SECONDS (default 30, 0: no limit)\n"
    "  runner               what the window and run start for a run: the scripts come framed on\n"
    "                       standard input; what they print goes to standard output, the\n"
    "                       report of the run framed to standard error\n"
    "  worker               what the window starts to check scripts while they are written:\n"
    "                       requests come framed on standard input, answers go framed to\n"
    "                       standard output; it compiles scripts and runs none\n"
    "  --help               this text\n"
    "\n"
    "Exit status: 0 success, 1 failure (message on standard error; a search that had to pass over\n"
    "damaged scripts prints its rows and names them), syntax errors found or a run that did not\n"
    "reach its end, 2 wrong call, 128 + N stopped by signal N (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP):\n"
    "a search and a run at once, other commands before they change anything; a save that has begun\n"
    "runs to its end and reports its own result.";
inline constexpr const char* RubyInitFailed = "Error initializing the Ruby part.";
inline constexpr const char* LoadFailed = "Error loading the scripts from file.";
inline constexpr const char* NamesFailed = "Error reading the script names.";
inline constexpr const char* ReadFailed = "The script could not be read.";
inline constexpr const char* SearchFailed =
    "Error occurred while searching. Check if the expression you have entered is valid.";
inline constexpr const char* NotSearched = "its text is damaged and was not searched";
inline constexpr const char* ReplaceFailed = "The replace could not be made; FILE was not changed.";
inline constexpr const char* ReplaceDamaged =
    "Some scripts are damaged and could not be searched; nothing was replaced.";
inline constexpr const char* ReplaceNoId = "A script's id is no script id; nothing was replaced:";
inline QByteArray ReplaceCapped(qint64 rows, qint64 matches) {
  const QLocale english(QLocale::English);
  return "More than " + english.toString(rows).toUtf8() + " lines or " + english.toString(matches).toUtf8() +
         " matches; nothing was replaced.";
}
inline QByteArray Replacements(qint64 matches, qint64 scripts) {
  return QByteArray::number(matches) + (matches == 1 ? " replacement in " : " replacements in ") +
         QByteArray::number(scripts) + (scripts == 1 ? " script" : " scripts");
}
inline constexpr const char* SaveFailed = "Error saving the scripts to file.";
inline constexpr const char* BadId = "ID must be a decimal script id.";
inline constexpr const char* BadNumber = "N must be the number of a backup, as backups lists it.";
inline constexpr const char* NoBackup = "No backup could be kept before saving; saving without one:";
inline constexpr const char* NoBackups = "No backups of this file.";
inline constexpr const char* NoSuchBackup = "No backup of this file has that number.";
inline constexpr const char* RestoreFailed = "The backup could not be put back.";
inline QByteArray VersionsOf(const QByteArray& file, const QByteArray& folder) {
  return "Versions of " + file + ", kept in " + folder + ":\n";
}
inline constexpr const char* AnotherFile = "(another file)";
inline constexpr const char* AnotherFileNote =
    "Versions marked (another file) were kept for a file that lay at this path before: the folder it lies in "
    "has been made anew since (another project, or a copy put in its place). Restore one of them only if it "
    "is the project you mean.";
inline QByteArray RestoringAnotherFile(int number) {
  return "Backup " + QByteArray::number(number) +
         " was kept for another file that lay at this path before (its folder has been made anew since); it is "
         "put back all the same, and the file it replaces is kept.";
}
inline constexpr const char* NotACollection = "not a script collection";
inline constexpr const char* ExportFailed = "The scripts could not be exported.";
inline constexpr const char* ImportFailed = "The scripts could not be imported; FILE was not changed.";
inline constexpr const char* ImportTargetUnreadable =
    "FILE exists and could not be read as a script collection; it was not changed.";
inline constexpr const char* CheckFailed = "The scripts could not be checked.";
// After a follow-on error of the check: the line of the construct it comes from.
inline QByteArray FollowsFrom(int line) { return " (follows from line " + QByteArray::number(line) + ")"; }
inline constexpr const char* BadTimeout = "--timeout needs a number of seconds (0: no limit).";
inline constexpr const char* RunNotReady = "The scripts could not be made ready to run.";
inline constexpr const char* MainNotRun = "Main cannot be executed. Try testplaying the game.";
inline QByteArray NoSuchScript(const QByteArray& name) { return "No script is named '" + name + "'."; }
inline QByteArray WhileRunning(const QByteArray& name) { return "(while '" + name + "' ran)"; }
inline QByteArray SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "Ctrl+C";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + QByteArray::number(sig);
  }
}
inline QByteArray SearchStopped(int sig) { return "The search was stopped (" + SignalName(sig) + ")."; }
inline QByteArray RunStopped(int sig) { return "The run was stopped (" + SignalName(sig) + ")."; }
inline QByteArray Stopped(int sig) { return "Stopped (" + SignalName(sig) + "); nothing was changed."; }
inline QByteArray SearchTimedOut(double seconds) {
  return "The search took longer than " + QByteArray::number(seconds) + " seconds and was stopped (--timeout).";
}
inline QByteArray FirstRowsShown(qint64 n) {
  return "More lines match; the first " + QLocale(QLocale::English).toString(n).toUtf8() + " shown.";
}
inline QByteArray Exported(qint64 scripts, qint64 written, qint64 removed) {
  return "exported " + QByteArray::number(scripts) + (scripts == 1 ? " script: " : " scripts: ") +
         QByteArray::number(written) + (written == 1 ? " file" : " files") + " written, " +
         QByteArray::number(removed) + " removed\n";
}
inline QByteArray Imported(qint64 scripts, qint64 edited, qint64 added) {
  return "imported " + QByteArray::number(scripts) + (scripts == 1 ? " script: " : " scripts: ") +
         QByteArray::number(edited) + " compressed anew (changed or new to the file), " + QByteArray::number(added) +
         " added\n";
}
}  // namespace CliText
