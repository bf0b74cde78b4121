#include "ui/Commands.h"

#include <QAction>

namespace Commands {
namespace {
// clang-format off
constexpr std::array<TCommandDef, size_t(Cmd::Count)> kTable = {{
  {Cmd::Insert, "Insert", "ScriptList", "&Insert", "Insert a new, empty script into the list", "",
   Image::Insert},
  {Cmd::ListCut, "ListCut", "ScriptList", "Cu&t",
   "Cut the current list item to clipboard (you will be able to paste it into RPG Maker, too)", "",
   Image::Cut},
  {Cmd::ListCopy, "ListCopy", "ScriptList", "&Copy", "", "",
   Image::Copy},
  {Cmd::ListPaste, "ListPaste", "ScriptList", "&Paste",
   "Paste the last copied list item from clipboard (you can paste copied items from RPG Maker, too)", "",
   Image::Paste},
  {Cmd::Delete, "Delete", "ScriptList", "&Delete", "Delete the currently selected script", "",
   Image::Delete},
  {Cmd::GlobalFind, "GlobalFind", "ScriptList", "&Find...",
   "Search for a string or more complex regular expression globally", "Ctrl+Shift+F",
   Image::Find},
  {Cmd::SaveList, "SaveList", "ScriptList", "&Save list",
   "Save the scripts' list. This won't save unsaved changes to any script!", "",
   Image::Save},
  {Cmd::ReloadList, "ReloadList", "ScriptList", "&Reload list",
   "Reload the script list from file. WARNING: This may delete newly inserted, unsaved scripts!", "",
   Image::Reload},
  {Cmd::ListUndo, "ListUndo", "ScriptList", "&Undo",
   "Undo the last change of the script list: an insert, delete, rename, cut, paste or move", "",
   Image::Undo},
  {Cmd::ListRedo, "ListRedo", "ScriptList", "R&edo", "Redo the last undone change of the script list", "",
   Image::Redo},
  {Cmd::MoveUp, "MoveUp", "ScriptList", "M&ove up", "Move the selected script one place up in the list", "",
   Image::None},
  {Cmd::MoveDown, "MoveDown", "ScriptList", "Move do&wn", "Move the selected script one place down in the list", "",
   Image::None},
  {Cmd::UndoReplace, "UndoReplace", "ScriptList", "U&ndo replace",
   "Take back the last replace from Global Find in every script it changed, in their tabs too", "",
   Image::Undo},

  {Cmd::Undo, "Undo", "Script", "&Undo", "Undo the last step in the current script", "",
   Image::Undo},
  {Cmd::Redo, "Redo", "Script", "&Redo", "Redo the last undone step in the current script", "",
   Image::Redo},
  {Cmd::ScriptCut, "ScriptCut", "Script", "Cu&t", "Cut the selected script portion to the clipboard", "",
   Image::Cut},
  {Cmd::ScriptCopy, "ScriptCopy", "Script", "&Copy", "Copy the selected script portion to the clipboard", "",
   Image::Copy},
  {Cmd::ScriptPaste, "ScriptPaste", "Script", "P&aste", "Paste the last copied script portion from the clipboard", "",
   Image::Paste},
  {Cmd::Find, "Find", "Script", "&Find...", "Start a simple search in this script only", "",
   Image::FileFind},
  {Cmd::FindNext, "FindNext", "Script", "Find &Next", "Find next occurrance of the string you specified earlier", "",
   Image::Next},
  {Cmd::FindPrevious, "FindPrevious", "Script", "Find &Previous",
   "Find previous occurrance of the string you specified earlier", "",
   Image::Previous},
  {Cmd::Replace, "Replace", "Script", "R&eplace...", "Search & Replace expressions in this script", "",
   Image::None},
  {Cmd::Jump, "Jump", "Script", "&Jump...", "Jump to a specific line of the script", "",
   Image::Goto},
  {Cmd::Execute, "Execute", "Script", "E&xecute", "Execute only the current script. A \"Null RGSS\" is provided", "",
   Image::Execute},
  {Cmd::GotoDefinition, "GotoDefinition", "Script", "Go to &definition",
   "Open the script where the name at the caret is defined (Ctrl+click on a name does the same)", "F12",
   Image::None},
  {Cmd::FindUses, "FindUses", "Script", "Find use&s", "List every use of the name at the caret in all scripts",
   "Shift+F12", Image::None},
  {Cmd::NavigateBack, "NavigateBack", "Script", "Go &back", "Go back to where you were before the last jump",
   "Alt+Left", Image::None},
  {Cmd::Outline, "Outline", "Script", "&Outline...", "List the classes and methods of this script and jump to one",
   "Ctrl+F12", Image::None},
  {Cmd::GotoSymbol, "GotoSymbol", "Script", "Go to s&ymbol...",
   "List every class and method of all scripts and jump to one", "Ctrl+T", Image::None},

  {Cmd::NextScript, "NextScript", "Tabs", "&Next Script", "Switch to next script tab", "",
   Image::NextTab},
  {Cmd::PreviousScript, "PreviousScript", "Tabs", "&Previous Script", "Switch to previous script tab", "",
   Image::PrevTab},
  {Cmd::SaveScript, "SaveScript", "Tabs", "&Save Script", "Save the current script to file", "",
   Image::Save},
  {Cmd::CloseScript, "CloseScript", "Tabs", "&Close Script", "Close the current script tab", "",
   Image::CloseTab},
  {Cmd::SaveAll, "SaveAll", "Tabs", "Save &All", "Save all open, unsaved scripts to file", "",
   Image::None},
  {Cmd::CloseAll, "CloseAll", "Tabs", "Cl&ose All", "Close all open script tabs", "",
   Image::None},

  {Cmd::OpenProject, "OpenProject", "MMScripts", "&Open Project",
   "Open an existing RPG Maker project or Scripts.rxdata file", "Ctrl+O",
   Image::Open},
  {Cmd::CloseProject, "CloseProject", "MMScripts", "&Close Project", "Closes the currently opened project", "",
   Image::Close},
  {Cmd::SaveProject, "SaveProject", "MMScripts", "&Save Project",
   "Save all changes in the list and the individual scripts to file", "Ctrl+Alt+S",
   Image::Save},
  {Cmd::ExportScripts, "ExportScripts", "MMScripts", "Expor&t scripts...",
   "Write every script to its own .rb file in a folder, with a manifest, to keep them in git or another "
   "version control", "", Image::ExportScripts},
  {Cmd::ImportScripts, "ImportScripts", "MMScripts", "&Import scripts...",
   "Replace all scripts with the files of an exported folder and save them to file", "",
   Image::ImportScripts},
  {Cmd::CheckAll, "CheckAll", "MMScripts", "Chec&k all scripts",
   "Check every script for syntax errors, as the game's Ruby 1.8 reads it, and list the problems", "",
   Image::None},
  {Cmd::ExecuteAll, "ExecuteAll", "MMScripts", "&Execute all",
   "Execute all scripts (except Main) in a row. A \"Null RGSS\" is provided", "Shift+F5",
   Image::Execute},
  {Cmd::OpenGame, "OpenGame", "MMScripts", "Open in &RPGXP", "Start the RPG Maker XP with this project opened",
   "Ctrl+Shift+O", Image::OpenExternal},
  {Cmd::RunGame, "RunGame", "MMScripts", "&Playtest", "Run your game in Testplay / Debug mode", "Ctrl+Shift+F5",
   Image::RunGame},
  {Cmd::ExitScrivel, "ExitScrivel", "MMScripts", "E&xit Scrivel", "Shutdown the Scrivel now", "",
   Image::Exit},
}};
// clang-format on

constexpr bool tableInOrder() {
  for (size_t i = 0; i < kTable.size(); ++i)
    if (size_t(kTable[i].id) != i) return false;
  return true;
}
}  // namespace

const std::array<TCommandDef, size_t(Cmd::Count)>& Table() {
  static_assert(tableInOrder(), "rows follow the order of Cmd");
  return kTable;
}
const TCommandDef& Def(Cmd id) { return kTable[size_t(id)]; }
}  // namespace Commands

TActions::TActions(QObject* owner) {
  for (const TCommandDef& d : Commands::Table()) {
    auto* a = new QAction(Images::Icon(d.image), QString::fromUtf8(d.caption), owner);
    a->setObjectName(QString::fromLatin1(d.name));
    a->setStatusTip(QString::fromUtf8(d.hint));
    a->setProperty("category", QString::fromLatin1(d.category));
    m_actions[size_t(d.id)] = a;
    m_keys[size_t(d.id)] = QKeySequence(QString::fromLatin1(d.shortcut), QKeySequence::PortableText);
  }
}
