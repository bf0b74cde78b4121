#pragma once
// The command-line front's own texts (it shows no boxes, so they are not part of
// the window program's message table).
#include <QByteArray>

namespace CliText {
inline constexpr const char* Usage =
    "usage: scrivel-cli list FILE | cat FILE ID | search [--regex] [--case-sensitive] [--timeout SECONDS] "
    "FILE TEXT | resave FILE OUT | backups FILE | restore FILE N | --help";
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
    "                       stopped after SECONDS (default 30, 0: no limit) or by Ctrl+C\n"
    "  resave FILE OUT      load FILE and save the collection as OUT\n"
    "  backups FILE         the versions of FILE that saves replaced, oldest first: number, when\n"
    "                       that version was written, size and script count; the last 20 are kept\n"
    "                       in the cache folder (XDG_CACHE_HOME, else ~/.cache), under scrivel/backups\n"
    "  restore FILE N       put version N back into FILE, byte for byte; the file it replaces\n"
    "                       becomes a version itself\n"
    "  --help               this text\n"
    "\n"
    "Exit status: 0 success, 1 failure (message on standard error; a search that had to pass over\n"
    "damaged scripts prints its rows and names them), 2 wrong call, 130 search stopped by Ctrl+C.";
inline constexpr const char* RubyInitFailed = "Error initializing the Ruby part.";
inline constexpr const char* LoadFailed = "Error loading the scripts from file.";
inline constexpr const char* NamesFailed = "Error reading the script names.";
inline constexpr const char* ReadFailed = "The script could not be read.";
inline constexpr const char* SearchFailed =
    "Error occurred while searching. Check if the expression you have entered is valid.";
inline constexpr const char* NotSearched = "its text is damaged and was not searched";
inline constexpr const char* SaveFailed = "Error saving the scripts to file.";
inline constexpr const char* BadId = "ID must be a decimal script id.";
inline constexpr const char* BadNumber = "N must be the number of a backup, as backups lists it.";
inline constexpr const char* NoBackup = "No backup could be kept before saving; saving without one:";
inline constexpr const char* NoBackups = "No backups of this file.";
inline constexpr const char* NoSuchBackup = "No backup of this file has that number.";
inline constexpr const char* RestoreFailed = "The backup could not be put back.";
inline constexpr const char* NotACollection = "not a script collection";
inline constexpr const char* BadTimeout = "--timeout needs a number of seconds (0: no limit).";
inline constexpr const char* Interrupted = "The search was stopped (Ctrl+C).";
inline QByteArray SearchTimedOut(double seconds) {
  return "The search took longer than " + QByteArray::number(seconds) + " seconds and was stopped (--timeout).";
}
inline QByteArray DuplicateIds(qint64 n) {
  return n == 1 ? QByteArray("1 script had a duplicate id and got a new one")
                : QByteArray::number(n) + " scripts had duplicate ids and got new ones";
}
}  // namespace CliText
