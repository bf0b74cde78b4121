#pragma once
// Every message text of the program, and the one place that shows them.
#include <QByteArray>
#include <QString>
#include <functional>

namespace Msg {
// Start-up and main window
inline constexpr const char* RubyInitFailed =
    "Error initializing the Ruby part.\nPlease make sure that zlib.so is present.";
// Project handling
inline constexpr const char* ScriptsFileMissing =
    "The Scripts.rxdata file couldn't be located.\nYour RPG Maker XP project might be broken.";
inline constexpr const char* NotNamedScripts =
    "This file is not named Scripts.rxdata, which probably means it has not been created by RPG Maker "
    "XP.I can try to load the script anyway, but it might fail. Continue opening the script file?";
inline constexpr const char* DuplicateIdsReplaced =
    "Some scripts in this file had the same id as an earlier script.\n%s of them got a new id, so that "
    "each id names one script.\nSave the script list to keep the new ids.";
inline constexpr const char* LoadFailed =
    "Error loading the scripts from file.\nIf you can't open it in RPGXP either, it may be corrupted.";
// Script list
inline constexpr const char* ListReloadFailed = "Failed to reload the scripts' list. Aborting";
inline constexpr const char* SelectedMissing = "The script you selected doesn't exist. Maybe it was deleted.";
inline constexpr const char* InvalidScriptId = "Invalid script ID. Your scripts' file may be corrupted.";
inline constexpr const char* NameAltered =
    "The script's name has been altered.\nDo you want to apply these changes to the list?";
inline constexpr const char* NameNotApplied =
    "The name could not be applied.\nPlease provide the author with the\nfollowing debug "
    "information:\n\nRuby Error: %s";
inline constexpr const char* InsertFailed = "Error inserting the new script.";
inline constexpr const char* DeleteFailed = "Error deleting the selected script.";
inline constexpr const char* MoveFailed = "The selected script could not be moved.";
inline constexpr const char* UndoFailed =
    "The change could not be undone or redone: the script list is no longer as it was.\nThe list of changes "
    "to undo has been emptied.";
inline constexpr const char* SaveFailed =
    "Strange save error occurred.\nPlease provide the author with the\nfollowing debug "
    "information:\n\nRuby Error: %s";
inline constexpr const char* ReloadQuestion =
    "Do you really want to restore the script list from the saved status? Newly inserted, unsaved "
    "scripts may be deleted!";
// Script tabs
inline constexpr const char* OpenScriptFailed =
    "The selected script could not be opened.\nTry reloading the script list. If that doesn't "
    "help,\nyour script data may be corrupted.";
inline constexpr const char* ScriptSaveFailed =
    "The script could not be saved.\nTry reloading the script list. If that doesn't help,\nyour "
    "script data may be corrupted.";
inline constexpr const char* UnsavedChanges = "There are unsaved changes in %s.\nWhat do you want to do?";
// Script clipboard
inline constexpr const char* NothingToCopy =
    "No script has been selected.\nYou must select the script you wish to copy.";
inline constexpr const char* CopyFailed = "The selected script could not be copied.";
inline constexpr const char* ClipboardNoMemory = "Error! No memory?";
inline constexpr const char* ClipboardInvalid = "Invalid data in Clipboard!";
inline constexpr const char* PasteFailed = "Error pasting a script from clipboard.";
// Global search
inline constexpr const char* SearchFailed =
    "Error occurred while searching. Check if the expression you have entered is valid.\nIf it is a regular "
    "expression, you need not type the leading and trailing slashes.";
inline constexpr const char* SearchTimedOut =
    "The search was stopped after %s seconds, its time limit.\nA more specific expression may find the lines "
    "sooner.";
inline constexpr const char* SearchPassedOver = "The text of these scripts is damaged; they were not searched:\n%s";
inline constexpr const char* ReplaceSkipped = "These lines were changed since the search and were not replaced:\n%s";
inline constexpr const char* ReplaceFailed = "The replace could not be made; nothing was changed.\n%s";
inline constexpr const char* UndoReplaceSkipped =
    "These scripts were changed since the replace and were not taken back:\n%s";
// Search in one script, in the status bar
inline constexpr const char* SearchNotFound = "Not found: %s";
inline constexpr const char* NoNameAtCaret = "There is no name at the caret";
inline constexpr const char* NoDefinition = "No definition of %1 in the scripts";
inline constexpr const char* IndexNotReady = "The scripts are still being read: try again in a moment";
inline constexpr const char* NothingToGoBackTo = "There is no place to go back to";
inline constexpr const char* SearchWrappedToStart = "Reached the end of the script and went on from its start";
inline constexpr const char* SearchWrappedToEnd = "Reached the start of the script and went on from its end";
inline constexpr const char* SearchRunning = "Searching... (Esc stops)";
inline constexpr const char* SearchStopped = "The search was stopped";
inline constexpr const char* Replaced = "%s replaced";
// The script file changed by another program (%s: the file's name)
inline constexpr const char* ChangedOutside = "%s was changed by another program.";
inline constexpr const char* OverwrittenOutside =
    "Your last save from Scrivel was overwritten by another program. Scrivel still has your version:";
inline constexpr const char* OverwriteQuestion =
    "%s was changed by another program since Scrivel read or saved it.\nDo you want to overwrite the other "
    "program's version with yours?";
inline constexpr const char* DeletedOutside =
    "%s was deleted or moved away by another program. Scrivel still has its scripts: save to write them back.";
inline constexpr const char* ReplacedByFolderOutside =
    "Another program put a folder where %s was. Scrivel still has its scripts: move the folder away, then save.";
inline constexpr const char* ReplacedOutside =
    "Another program put something that is not a file where %s was. Scrivel still has its scripts: move it away, "
    "then save.";
// Reloading after an outside change; %1 the file's name, %2 where Scrivel's version is kept.
inline constexpr const char* ReloadDropsChanges =
    "Reloading %1 drops the unsaved changes of the script list and of the open scripts from the window.\n%2\n"
    "Reload anyway?";
inline constexpr const char* ReloadDropsOurSave =
    "Reloading %1 drops your last save from Scrivel from the window, which then shows the other program's "
    "version.\n%2\nReload anyway?";
// %1 the backup's number, %2 the folder it is in, %3 the script file's path.
inline constexpr const char* KeptAsBackup =
    "Scrivel's version is kept as backup %1 in\n%2\n(scrivel-cli restore \"%3\" %1 puts it back).";
inline constexpr const char* NotKeptAsBackup = "Scrivel's version could not be kept as a backup: %1";
// %s: the script file's path
inline constexpr const char* ReloadMissing =
    "%s is missing: it was deleted or moved away.\nNothing was reloaded, and Scrivel keeps its scripts: save them "
    "to write the file again.";
inline constexpr const char* ReloadNotAFile =
    "%s is no file now: a folder or something else stands in its place.\nNothing was reloaded, and Scrivel keeps its "
    "scripts: move that away, then save them to write the file again.";
inline constexpr const char* SaveOverNonFile =
    "%s cannot be saved: a folder or something else that is no file stands in its place now.\nMove it away or "
    "rename it, then save again. Scrivel keeps your changes until then.";
inline constexpr const char* LeftBehindCopies =
    "A save of the script file was cut short earlier, and copies it made are still beside the file:\n\n%s";
inline constexpr const char* PathNotText =
    "%s\ncannot be used: its name holds bytes that are no text (UTF-8), so Scrivel cannot open or save it by that "
    "name.\nRename the file or folder, then try again.";
inline constexpr const char* BackupFailed =
    "Scrivel could not keep a backup of the script file before saving:\n%s\nSaving goes on without "
    "backups. This message is shown once.";
// Script files (export and import); %1, %2 ... are filled in order.
inline constexpr const char* ExportFolderTitle = "Choose the folder to export the scripts to";
inline constexpr const char* ImportFolderTitle = "Choose a folder of exported scripts";
inline constexpr const char* ExportUnsavedTabs =
    "Some open scripts have unsaved changes, which the export would leave out.\nSave them first?";
inline constexpr const char* ExportFailed = "The scripts could not be exported.\n\n%s";
inline constexpr const char* ExportDone = "Exported %1 scripts to\n%2\n\n%3 files written, %4 removed.";
inline constexpr const char* ExportHoldsUnsavedList =
    "\n\nThe export holds the script list as it is now; its changes are not saved to the script file yet.";
inline constexpr const char* ImportFailed = "The scripts could not be imported. Nothing was changed.\n\n%s";
inline constexpr const char* ImportUnlisted =
    "The folder holds script files that its manifest does not list:\n\n%1\n\nAdd them as new scripts above the "
    "last script (Main)? If not, nothing is imported.";
inline constexpr const char* ImportUnsaved =
    "Importing replaces every script and the script list with the folder's files and saves them to %1.\nThere are "
    "unsaved changes: the import replaces them too. Scrivel keeps them as a backup first.\nImport anyway?";
inline constexpr const char* ImportDone =
    "Imported %1 scripts from\n%2\n\n%3 compressed anew (changed or new to the file), %4 added.";
// %1 the backup's number, %2 the folder it is in, %3 the script file's path.
inline constexpr const char* ImportKeptFile =
    "\n\nThe script file as it was is kept as backup %1 in\n%2\n(scrivel-cli restore \"%3\" %1 puts it back).";
inline constexpr const char* ImportKeptChanges =
    "\n\nYour unsaved changes are kept as backup %1 in\n%2\n(scrivel-cli restore \"%3\" %1 puts them back).";
inline constexpr const char* ImportNotKept =
    "Your unsaved changes could not be kept as a backup:\n%s\n\nNothing was imported.";
// Script runs
inline constexpr const char* MainNotExecutable = "Main cannot be executed. Try testplaying the game.";
inline constexpr const char* SaveBeforeExecuting =
    "In order for this to work as expected, you need to save your work first.\nDo you want to save all changes "
    "before executing?";
inline constexpr const char* ErrorOccurred = "Error occurred in %s%s.";
inline constexpr const char* ErrorLinePart = "line %d of ";
inline constexpr const char* CurrentScript = "current script";
inline constexpr const char* ScriptsNotReadable = "The scripts could not be made ready to run:\n%s";
inline constexpr const char* RunNotRun = "The scripts could not be run.";
inline constexpr const char* RunRunning = "Running %s ...";
inline constexpr const char* RunStarting = "Starting ...";
inline constexpr const char* RunDone = "Done.";
inline constexpr const char* RunStoppedWhile = "Stopped while %s ran.";
inline constexpr const char* RunOutputCut = "(more output, not shown)";
// The syntax check; %1, %2 ... are filled in order.
inline constexpr const char* ProblemOnLine = "Line %1: %2";
inline constexpr const char* ProblemsOnLine = "Line %1: %2 (and %3 more on this line)";
inline constexpr const char* ProblemsMore = "(and %1 more)";
inline constexpr const char* ProblemFollowsFrom = "%1 (it follows from line %2, which could not be read past)";
inline constexpr const char* CheckNotDone = "The syntax check could not be done: %1";
inline constexpr const char* ProblemsCount = "%1 errors, %2 notes on Ruby 1.8";
inline constexpr const char* ProblemsChecking = "Checking %1 scripts ...";
inline constexpr const char* ProblemsNone = "No problems in %1 scripts";
// Game launching
inline constexpr const char* LaunchMissing = "%s does not exist, so it cannot be started.";
inline constexpr const char* LaunchFailed = "%s could not be started.";
inline constexpr const char* WineNeeded =
    "Game.exe is a Windows program: to start it here, Wine is needed.\nPlease install Wine (no program named "
    "\"wine\" was found).";
}  // namespace Msg

// The one formatter of messages: fills a message's %s and %d with the values in
// order and its %1 to %9 by number, in one pass, so a value that holds a % sign
// (a name, a path, a Ruby message) stays as it is.
QString FormatMessage(const char* text, const QStringList& values);
QString FormatMessage(const char* text, const QString& arg);
// A Ruby message is bytes; it shows as UTF-8, as names do.
QString FormatMessage(const char* text, const QByteArray& rubyError);

class Messages {
 public:
  enum class Kind { Plain, Warning, Error, Confirmation };
  enum class Buttons { Ok, YesNo, YesNoCancel };
  // The one set of answers a question gets: message boxes, the unsaved-changes form
  // and the replace confirmation. Cancel is 0, what a rejected dialog gives.
  enum Result { Cancel = 0, Ok, Yes, No, All };

  struct Request {
    Kind kind;
    Buttons buttons;
    QString text;
    Result defaultButton = Yes;  // what Enter answers
  };
  // Tests answer the boxes instead of a user; nothing is shown while one is set.
  using Responder = std::function<int(const Request&)>;
  static void SetResponder(Responder responder);

  // Plain message: OK button, caption "Scrivel".
  static void Show(const QString& text);
  // Message dialog of a kind with a button set; answers Yes, No, Cancel or Ok.
  // The default button is Yes unless a question that would destroy something says No.
  static Result Dialog(Kind kind, Buttons buttons, const QString& text, Result defaultButton = Yes);
  // The general error display: the message of an error that ended a command.
  static void ShowError(const char* what);

  // A short note in the window's status bar (what a search did); an empty text
  // clears the last one. The window sets where notes go; tests read them there.
  using StatusSink = std::function<void(const QString&)>;
  static void SetStatusSink(StatusSink sink);
  static void Status(const QString& text);
};
