#include "app/Commands.h"

#include <QAction>

#include "app/MainForm.h"
#include "workspace/Project.h"
#include "workspace/ScriptList.h"

namespace Commands {
namespace {
using F = TMainForm&;
// clang-format off
constexpr std::array<TCommandDef, size_t(Cmd::Count)> kTable = {{
  {Cmd::Insert, "Insert", "ScriptList", "Insert", "Insert a new, empty script into the list", "",
   Image::Insert, true, "InsertExecute", [](F f) { f.ListPanel->InsertExecute(); }},
  {Cmd::ListCut, "ListCut", "ScriptList", "Cut",
   "Cut the current list item to clipboard (you will be able to paste it into RPG Maker, too)", "",
   Image::Cut, true, "ListCutExecute", nullptr},
  {Cmd::ListCopy, "ListCopy", "ScriptList", "Copy", "", "",
   Image::Copy, true, "ListCopyExecute", nullptr},
  {Cmd::ListPaste, "ListPaste", "ScriptList", "Paste",
   "Paste the last copied list item from clipboard (you can paste copied items from RPG Maker, too)", "",
   Image::Paste, true, "ListPasteExecute", nullptr},
  {Cmd::Delete, "Delete", "ScriptList", "Delete", "Delete the currently selected script", "",
   Image::Delete, true, "DeleteExecute", [](F f) { f.ListPanel->DeleteExecute(); }},
  {Cmd::GlobalFind, "GlobalFind", "ScriptList", "Find...",
   "Search for a string or more complex regular expression globally", "Ctrl+Shift+F",
   Image::Find, true, "GlobalFindExecute", nullptr},
  {Cmd::SaveList, "SaveList", "ScriptList", "Save list",
   "Save the scripts' list. This won't save unsaved changes to any script!", "",
   Image::Save, true, "SaveListExecute", [](F f) { f.ListPanel->SaveListExecute(); }},
  {Cmd::ReloadList, "ReloadList", "ScriptList", "Reload list",
   "Reload the script list from file. WARNING: This may delete newly inserted, unsaved scripts!", "",
   Image::Reload, true, "ReloadListExecute", [](F f) { f.ListPanel->ReloadListExecute(); }},

  {Cmd::Undo, "Undo", "Script", "Undo", "Undo the last step in the current script", "",
   Image::Undo, true, "UndoExecute", [](F f) { f.UndoExecute(); }},
  {Cmd::Redo, "Redo", "Script", "Redo", "Redo the last undone step in the current script", "",
   Image::Redo, true, "RedoExecute", [](F f) { f.RedoExecute(); }},
  {Cmd::ScriptCut, "ScriptCut", "Script", "Cut", "Cut the selected script portion to the clipboard", "",
   Image::Cut, true, "ScriptCutExecute", [](F f) { f.ScriptCutExecute(); }},
  {Cmd::ScriptCopy, "ScriptCopy", "Script", "Copy", "Copy the selected script portion to the clipboard", "",
   Image::Copy, true, "ScriptCopyExecute", [](F f) { f.ScriptCopyExecute(); }},
  {Cmd::ScriptPaste, "ScriptPaste", "Script", "Paste", "Paste the last copied script portion from the clipboard", "",
   Image::Paste, true, "ScriptPasteExecute", [](F f) { f.ScriptPasteExecute(); }},
  {Cmd::Find, "Find", "Script", "Find...", "Start a simple search in this script only", "",
   Image::FileFind, true, "FindExecute", nullptr},
  {Cmd::FindNext, "FindNext", "Script", "Find &Next", "Find next occurrance of the string you specified earlier", "",
   Image::Next, true, "FindNextExecute", nullptr},
  {Cmd::FindPrevious, "FindPrevious", "Script", "Find &Previous",
   "Find previous occurrance of the string you specified earlier", "",
   Image::Previous, true, "FindPreviousExecute", nullptr},
  {Cmd::Replace, "Replace", "Script", "Replace...", "Search & Replace expressions in this script", "",
   Image::None, true, "ReplaceExecute", nullptr},
  {Cmd::Jump, "Jump", "Script", "Jump...", "Jump to a specific line of the script", "",
   Image::Goto, true, "JumpExecute", nullptr},
  {Cmd::Execute, "Execute", "Script", "Execute", "Execute only the current script. A \"Null RGSS\" is provided", "",
   Image::Execute, true, "ExecuteExecute", nullptr},

  // The Tabs commands are run by ScriptTabs, which connects to them itself.
  {Cmd::NextScript, "NextScript", "Tabs", "Next Script", "Switch to next script tab", "",
   Image::NextTab, false, "NextTabExecute", nullptr},
  {Cmd::PreviousScript, "PreviousScript", "Tabs", "Previous Script", "Switch to previous script tab", "",
   Image::PrevTab, false, "PreviousTabExecute", nullptr},
  {Cmd::SaveScript, "SaveScript", "Tabs", "Save Script", "Save the current script to file", "",
   Image::Save, false, "SaveTabExecute", nullptr},
  {Cmd::CloseScript, "CloseScript", "Tabs", "Close Script", "Close the current script tab", "",
   Image::CloseTab, false, "CloseTabExecute", nullptr},
  {Cmd::SaveAll, "SaveAll", "Tabs", "Save All", "Save all open, unsaved scripts to file", "",
   Image::None, false, "SaveAllExecute", nullptr},
  {Cmd::CloseAll, "CloseAll", "Tabs", "Close All", "Close all open script tabs", "",
   Image::None, false, "CloseAllExecute", nullptr},

  {Cmd::OpenProject, "OpenProject", "MMScripts", "&Open Project",
   "Open an existing RPG Maker project or Scripts.rxdata file", "Ctrl+O",
   Image::Open, true, "OpenProjectExecute", [](F f) { f.Project->OpenProjectExecute(); }},
  {Cmd::CloseProject, "CloseProject", "MMScripts", "&Close Project", "Closes the currently opened project", "",
   Image::Close, false, "CloseProjectExecute", [](F f) { f.Project->CloseProjectExecute(); }},
  {Cmd::SaveProject, "SaveProject", "MMScripts", "&Save Project",
   "Save all changes in the list and the individual scripts to file", "Ctrl+Alt+S",
   Image::Save, false, "SaveProjectExecute", [](F f) { f.Project->SaveProjectExecute(); }},
  {Cmd::ExecuteAll, "ExecuteAll", "MMScripts", "&Execute all",
   "Execute all scripts (except Main) in a row. A \"Null RGSS\" is provided", "Shift+F5",
   Image::Execute, false, "ExecuteAllExecute", nullptr},
  {Cmd::OpenGame, "OpenGame", "MMScripts", "Open in &RPGXP", "Start the RPG Maker XP with this project opened",
   "Ctrl+Shift+O", Image::OpenExternal, true, "OpenGameExecute", nullptr},
  {Cmd::RunGame, "RunGame", "MMScripts", "&Playtest", "Run your game in Testplay / Debug mode", "Ctrl+Shift+F5",
   Image::RunGame, true, "RunGameExecute", nullptr},
  {Cmd::ExitScrivel, "ExitScrivel", "MMScripts", "E&xit Scrivel", "Shutdown the Scrivel now", "",
   Image::Exit, true, "ExitScrivelExecute", [](F f) { f.ExitScrivelExecute(); }},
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

TActions::TActions(TMainForm* form) {
  for (const TCommandDef& d : Commands::Table()) {
    auto* a = new QAction(Images::Icon(d.image), QString::fromUtf8(d.caption), form);
    a->setObjectName(QString::fromLatin1(d.name));
    a->setStatusTip(QString::fromUtf8(d.hint));
    a->setEnabled(d.enabled);
    a->setProperty("category", QString::fromLatin1(d.category));
    a->setProperty("handler", QString::fromLatin1(d.handlerName));
    if (d.handler) {
      auto handler = d.handler;
      QObject::connect(a, &QAction::triggered, form, [form, handler] { handler(*form); });
    }
    m_actions[size_t(d.id)] = a;
    m_keys[size_t(d.id)] = QKeySequence(QString::fromLatin1(d.shortcut), QKeySequence::PortableText);
  }
}
