#include "ui/Commands.h"

#include <QAction>


namespace Commands {
namespace {
// clang-format off
constexpr std::array<TCommandDef, size_t(Cmd::Count)> kTable = {{
  {Cmd::Insert, "Insert", "ScriptList", "&Insert", "Insert a new, empty script into the list", "",
   Image::Insert, true, "InsertExecute"},
  {Cmd::ListCut, "ListCut", "ScriptList", "Cu&t",
   "Cut the current list item to clipboard (you will be able to paste it into RPG Maker, too)", "",
   Image::Cut, true, "ListCutExecute"},
  {Cmd::ListCopy, "ListCopy", "ScriptList", "&Copy", "", "",
   Image::Copy, true, "ListCopyExecute"},
  {Cmd::ListPaste, "ListPaste", "ScriptList", "&Paste",
   "Paste the last copied list item from clipboard (you can paste copied items from RPG Maker, too)", "",
   Image::Paste, true, "ListPasteExecute"},
  {Cmd::Delete, "Delete", "ScriptList", "&Delete", "Delete the currently selected script", "",
   Image::Delete, true, "DeleteExecute"},
  {Cmd::GlobalFind, "GlobalFind", "ScriptList", "&Find...",
   "Search for a string or more complex regular expression globally", "Ctrl+Shift+F",
   Image::Find, true, "GlobalFindExecute"},
  {Cmd::SaveList, "SaveList", "ScriptList", "&Save list",
   "Save the scripts' list. This won't save unsaved changes to any script!", "",
   Image::Save, true, "SaveListExecute"},
  {Cmd::ReloadList, "ReloadList", "ScriptList", "&Reload list",
   "Reload the script list from file. WARNING: This may delete newly inserted, unsaved scripts!", "",
   Image::Reload, true, "ReloadListExecute"},
  {Cmd::ListUndo, "ListUndo", "ScriptList", "&Undo",
   "Undo the last change of the script list: an insert, delete, rename, cut, paste or move", "",
   Image::Undo, false, "ListUndoExecute"},
  {Cmd::ListRedo, "ListRedo", "ScriptList", "R&edo", "Redo the last undone change of the script list", "",
   Image::Redo, false, "ListRedoExecute"},
  {Cmd::MoveUp, "MoveUp", "ScriptList", "M&ove up", "Move the selected script one place up in the list", "",
   Image::None, false, "MoveUpExecute"},
  {Cmd::MoveDown, "MoveDown", "ScriptList", "Move do&wn", "Move the selected script one place down in the list", "",
   Image::None, false, "MoveDownExecute"},
  {Cmd::UndoReplace, "UndoReplace", "ScriptList", "U&ndo replace",
   "Take back the last replace from Global Find in every script it changed, in their tabs too", "",
   Image::Undo, false, "UndoReplaceExecute"},

  {Cmd::Undo, "Undo", "Script", "&Undo", "Undo the last step in the current script", "",
   Image::Undo, true, "UndoExecute"},
  {Cmd::Redo, "Redo", "Script", "&Redo", "Redo the last undone step in the current script", "",
   Image::Redo, true, "RedoExecute"},
  {Cmd::ScriptCut, "ScriptCut", "Script", "Cu&t", "Cut the selected script portion to the clipboard", "",
   Image::Cut, true, "ScriptCutExecute"},
  {Cmd::ScriptCopy, "ScriptCopy", "Script", "&Copy", "Copy the selected script portion to the clipboard", "",
   Image::Copy, true, "ScriptCopyExecute"},
  {Cmd::ScriptPaste, "ScriptPaste", "Script", "P&aste", "Paste the last copied script portion from the clipboard", "",
   Image::Paste, true, "ScriptPasteExecute"},
  {Cmd::Find, "Find", "Script", "&Find...", "Start a simple search in this script only", "",
   Image::FileFind, true, "FindExecute"},
  {Cmd::FindNext, "FindNext", "Script", "Find &Next", "Find next occurrance of the string you specified earlier", "",
   Image::Next, true, "FindNextExecute"},
  {Cmd::FindPrevious, "FindPrevious", "Script", "Find &Previous",
   "Find previous occurrance of the string you specified earlier", "",
   Image::Previous, true, "FindPreviousExecute"},
  {Cmd::Replace, "Replace", "Script", "R&eplace...", "Search & Replace expressions in this script", "",
   Image::None, true, "ReplaceExecute"},
  {Cmd::Jump, "Jump", "Script", "&Jump...", "Jump to a specific line of the script", "",
   Image::Goto, true, "JumpExecute"},
  {Cmd::Execute, "Execute", "Script", "E&xecute", "Execute only the current script. A \"Null RGSS\" is provided", "",
   Image::Execute, true, "ExecuteExecute"},

  {Cmd::NextScript, "NextScript", "Tabs", "&Next Script", "Switch to next script tab", "",
   Image::NextTab, false, "NextTabExecute"},
  {Cmd::PreviousScript, "PreviousScript", "Tabs", "&Previous Script", "Switch to previous script tab", "",
   Image::PrevTab, false, "PreviousTabExecute"},
  {Cmd::SaveScript, "SaveScript", "Tabs", "&Save Script", "Save the current script to file", "",
   Image::Save, false, "SaveTabExecute"},
  {Cmd::CloseScript, "CloseScript", "Tabs", "&Close Script", "Close the current script tab", "",
   Image::CloseTab, false, "CloseTabExecute"},
  {Cmd::SaveAll, "SaveAll", "Tabs", "Save &All", "Save all open, unsaved scripts to file", "",
   Image::None, false, "SaveAllExecute"},
  {Cmd::CloseAll, "CloseAll", "Tabs", "Cl&ose All", "Close all open script tabs", "",
   Image::None, false, "CloseAllExecute"},

  {Cmd::OpenProject, "OpenProject", "MMScripts", "&Open Project",
   "Open an existing RPG Maker project or Scripts.rxdata file", "Ctrl+O",
   Image::Open, true, "OpenProjectExecute"},
  {Cmd::CloseProject, "CloseProject", "MMScripts", "&Close Project", "Closes the currently opened project", "",
   Image::Close, false, "CloseProjectExecute"},
  {Cmd::SaveProject, "SaveProject", "MMScripts", "&Save Project",
   "Save all changes in the list and the individual scripts to file", "Ctrl+Alt+S",
   Image::Save, false, "SaveProjectExecute"},
  {Cmd::ExportScripts, "ExportScripts", "MMScripts", "Expor&t scripts...",
   "Write every script to its own .rb file in a folder, with a manifest, to keep them in git or another "
   "version control", "", Image::ExportScripts, false, "ExportScriptsExecute"},
  {Cmd::ImportScripts, "ImportScripts", "MMScripts", "&Import scripts...",
   "Replace all scripts with the files of an exported folder and save them to file", "",
   Image::ImportScripts, false, "ImportScriptsExecute"},
  {Cmd::ExecuteAll, "ExecuteAll", "MMScripts", "&Execute all",
   "Execute all scripts (except Main) in a row. A \"Null RGSS\" is provided", "Shift+F5",
   Image::Execute, false, "ExecuteAllExecute"},
  {Cmd::OpenGame, "OpenGame", "MMScripts", "Open in &RPGXP", "Start the RPG Maker XP with this project opened",
   "Ctrl+Shift+O", Image::OpenExternal, true, "OpenGameExecute"},
  {Cmd::RunGame, "RunGame", "MMScripts", "&Playtest", "Run your game in Testplay / Debug mode", "Ctrl+Shift+F5",
   Image::RunGame, true, "RunGameExecute"},
  {Cmd::ExitScrivel, "ExitScrivel", "MMScripts", "E&xit Scrivel", "Shutdown the Scrivel now", "",
   Image::Exit, true, "ExitScrivelExecute"},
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
    a->setEnabled(d.enabled);
    a->setProperty("category", QString::fromLatin1(d.category));
    a->setProperty("handler", QString::fromLatin1(d.handlerName));
    m_actions[size_t(d.id)] = a;
    m_keys[size_t(d.id)] = QKeySequence(QString::fromLatin1(d.shortcut), QKeySequence::PortableText);
  }
}
