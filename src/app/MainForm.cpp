#include "app/MainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include "app/Credits.h"
#include "app/MenuBarStyle.h"
#include "app/Shortcuts.h"
#include "check/CodeIndexKeeper.h"
#include "check/ProblemStatus.h"
#include "check/ProblemsCheck.h"
#include "check/ProblemsForm.h"
#include "check/ScriptListMarks.h"
#include "editor/CallTipLists.h"
#include "editor/SciCallTips.h"
#include "editor/SciCodeLinks.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/SciProblemMarks.h"
#include "editor/Scintilla.h"
#include "exec/EvalResultsForm.h"
#include "exec/GameLauncher.h"
#include "exec/ScriptExecution.h"
#include "run/LanguageWorker.h"
#include "search/CodeNavigator.h"
#include "search/GlobalFindForm.h"
#include "search/JumpForm.h"
#include "search/SciSearchReplace.h"
#include "store/ScriptStore.h"
#include "ui/Messages.h"
#include "ui/UiFonts.h"
#include "workspace/CloseTabForm.h"
#include "workspace/CommandStates.h"
#include "workspace/FileChangeBar.h"
#include "workspace/Project.h"
#include "workspace/ScriptClipboard.h"
#include "workspace/ScriptFiles.h"
#include "workspace/ScriptList.h"
#include "workspace/ScriptTabs.h"

namespace {
QKeySequence key(const char* text) { return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText); }
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Scrivel"));
  setFont(UiFonts::Tahoma(11));
  // The design size of the whole window less its frame, which Qt does not count.
  resize(821, 678);
  setMinimumSize(472, 286);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect r = rect();
    r.moveCenter(screen->availableGeometry().center());
    move(r.topLeft());
  }

  Store = std::make_unique<TScriptStore>();
  Actions = std::make_unique<TActions>(this);
  Router = new TShortcutRouter(this);
  AboutText = Credits::Text();

  BuildControls();
  SciSearchReplace = new TSciSearchReplace(this);
  SciSearchReplace->SetEditor(Script);
  CloseTabForm = new TCloseTabForm(this);

  ScriptTabsContext tabs;
  tabs.tabs = Scripts;
  tabs.editor = Script;
  tabs.store = Store.get();
  tabs.actions = Actions.get();
  tabs.writeFile = [this] { return Project->WriteScripts(); };
  tabs.askUnsaved = [this](const QString& subject) { return CloseTabForm->Execute(subject); };
  tabs.setScriptMenuVisible = [this](bool on) { MMScript->menuAction()->setVisible(on); };
  Tabs = new TScriptTabs(tabs, this);
  ListPanel->SetTabs(Tabs);

  BuildMenus();
  TProject::Wiring w;
  w.Window = this;
  w.ControlsPanel = ControlsPanel;
  w.MMScriptList = MMScriptList->menuAction();
  w.MMScripttabs = MMScripttabs->menuAction();
  w.ChangeBar = ChangeBar;
  Project = std::make_unique<TProject>(Store.get(), ListPanel, Tabs, CloseTabForm, *Actions, w);
  // The syntax check: the editor's marks, the list's, the Problems window; every
  // script is read by the language worker, never on the key path.
  Worker = new TLanguageWorker(this);
  Checks = new TProblemsCheck(
      *Store, *Worker, *Tabs, *Tabs, *ProblemMarks, [this] { return Project->IsOpen(); }, this);
  ListMarks = new TScriptListMarks(ListPanel->ScriptList, *Checks, this);
  connect(ProblemMarks, &TSciProblemMarks::CaretMessageChanged, ProblemStatus, &TProblemStatus::SetMessage);
  // After each change of the project, the list or the tabs, what changed is checked.
  connect(Project.get(), &TProject::StateChanged, Checks, &TProblemsCheck::Schedule);
  connect(ListPanel, &TScriptListPanel::StateChanged, Checks, &TProblemsCheck::Schedule);
  connect(Tabs, &TScriptTabs::StateChanged, Checks, &TProblemsCheck::Schedule);
  // The index of the code reads the texts the check sends, in workers of its own: a
  // project's first reading and each edit are indexed beside their check, not after
  // it, and two workers share the first reading where there are processors for them.
  for (int i = 0; i < (QThread::idealThreadCount() > 2 ? 2 : 1); ++i) IndexWorkers << new TLanguageWorker(this);
  CodeIndex = new TCodeIndexKeeper(IndexWorkers, *Checks, this);
  Clipboard = new TScriptClipboard(Store.get(), ListPanel, *Actions, this);
  ScriptFiles = new TScriptFiles({this, Project.get(), Store.get(), ListPanel, Tabs}, *Actions, this);

  // The commands the window runs itself; every other part connects its own.
  auto run = [this](Cmd c, void (TMainForm::*handler)()) { connect(Action(c), &QAction::triggered, this, handler); };
  run(Cmd::Undo, &TMainForm::UndoExecute);
  run(Cmd::Redo, &TMainForm::RedoExecute);
  run(Cmd::ScriptCut, &TMainForm::ScriptCutExecute);
  run(Cmd::ScriptCopy, &TMainForm::ScriptCopyExecute);
  run(Cmd::ScriptPaste, &TMainForm::ScriptPasteExecute);
  run(Cmd::Jump, &TMainForm::JumpExecute);
  run(Cmd::Find, &TMainForm::FindExecute);
  run(Cmd::FindNext, &TMainForm::FindNextExecute);
  run(Cmd::FindPrevious, &TMainForm::FindPreviousExecute);
  run(Cmd::Replace, &TMainForm::ReplaceExecute);
  run(Cmd::ExitScrivel, &TMainForm::ExitScrivelExecute);
  connect(Project.get(), &TProject::StateChanged, this, &TMainForm::UpdateCommandStates);
  connect(ListPanel, &TScriptListPanel::StateChanged, this, &TMainForm::UpdateCommandStates);
  connect(Tabs, &TScriptTabs::StateChanged, this, &TMainForm::UpdateCommandStates);

  // The state of a closed project, as the window starts in it.
  Project->ProjectOpened(false, false);
  ListPanel->ScriptListChanged(false);
  FormCreate();

  // The windows that follow the main window, in the program's start order (the
  // unsaved-changes dialog is made above, as the tabs need it). By the results
  // window the interpreter holds the data model, and the window adds the game library.
  JumpForm = new TJumpForm(this);
  GlobalFindForm = new TGlobalFindForm(Store.get(), Tabs, *Actions, this);
  GlobalFindForm->SetReplaceTarget(ListPanel, Tabs);
  ProblemsForm = new TProblemsForm(*Checks, *Tabs, *Actions, this);
  CodeNavigator = new TCodeNavigator(
      CodeIndex->Index(), [this] { return CodeIndex->Waiting(); }, *Tabs, Script, *Actions, this);
  CallTipsProject->Provider = [this](const QByteArray& word, const TCallReceiver& receiver) {
    return CodeNavigator->CallTipsFor(word, receiver);
  };
  connect(CodeLinks, &TSciCodeLinks::Clicked, Action(Cmd::GotoDefinition), &QAction::trigger);
  EvalResultsForm = new TEvalResultsForm(this);
  Execution = new TScriptExecution(*Store, *Tabs, *EvalResultsForm, *Actions, *Project, this);
  Launcher = new TGameLauncher(*Project, *Actions, this);
}

void TMainForm::UpdateCommandStates() {
  ::UpdateCommandStates(*Actions, GatherFacts({DataModelReady, Project.get(), ListPanel, Tabs}));
}

TMainForm::~TMainForm() {
  Messages::SetStatusSink({});
  Script->SetLanguageManager(nullptr);  // the languages go before the editor
}

void TMainForm::BuildControls() {
  ControlsPanel = new QWidget(this);
  ControlsPanel->setObjectName(QStringLiteral("ControlsPanel"));
  auto* controlsLayout = new QHBoxLayout(ControlsPanel);
  controlsLayout->setContentsMargins(0, 0, 0, 0);

  Splitter = new QSplitter(Qt::Horizontal, ControlsPanel);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->setHandleWidth(3);
  Splitter->setChildrenCollapsible(true);
  controlsLayout->addWidget(Splitter);

  ListPanel = new TScriptListPanel(Store.get(), *Actions, Splitter);
  ListPanel->setMinimumWidth(100);  // dragged below this, the panel hides

  ClientPanel = new QWidget(Splitter);
  ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
  ClientPanel->setMinimumWidth(200);  // SplitterCanResize: 200 pixels stay for the tabs
  auto* clientLayout = new QVBoxLayout(ClientPanel);
  clientLayout->setContentsMargins(4, 6, 6, 3);
  ChangeBar = new TFileChangeBar(ClientPanel);
  clientLayout->addWidget(ChangeBar);

  // The document tab control with the one editor in it.
  LangMgr.LanguageList.append(RubyLangItem());
  Scripts = new TSciDocumentTabControl(ClientPanel);
  Scripts->setObjectName(QStringLiteral("Scripts"));
  Scripts->SetDefaultExt(QStringLiteral(".rb"));
  const QString scriptsHint =
      QStringLiteral("Currently opened scripts: choose a tab to edit script, right click for more options");
  Scripts->setStatusTip(scriptsHint);
  Scripts->TabBar()->setStatusTip(scriptsHint);
  Script = new TScintilla;
  Script->setObjectName(QStringLiteral("Script"));
  Script->SetLanguageManager(&LangMgr);
  Scripts->SetEditor(Script);
  clientLayout->addWidget(Scripts);
  ProblemMarks = new TSciProblemMarks(this);
  ProblemMarks->setObjectName(QStringLiteral("ProblemMarks"));
  ProblemMarks->SetEditor(Script);
  CodeLinks = new TSciCodeLinks(this);
  CodeLinks->setObjectName(QStringLiteral("CodeLinks"));
  CodeLinks->SetEditor(Script);
  CallTipsProject = NewCallTips(QStringLiteral("CallTipsProject"), QString(), this);
  CallTipsProject->Classes = nullptr;  // its forms come ordered by the receiver already
  // The game's method names may hold letters beyond ASCII, as Ruby lets them.
  for (int c = 0x80; c < 0x100; ++c) CallTipsProject->WordCharacters += char(c);
  CallTipsProject->SetEditor(Script);
  CallTipsCoreLib = NewCallTips(QStringLiteral("CallTipsCoreLib"), CallTipLists::CoreLib, this);
  CallTipsCoreLib->SetEditor(Script);
  CallTipsRGSS = NewCallTips(QStringLiteral("CallTipsRGSS"), CallTipLists::RGSS, this);
  CallTipsRGSS->SetEditor(Script);

  Splitter->addWidget(ListPanel);
  Splitter->addWidget(ClientPanel);
  Splitter->setCollapsible(0, true);
  Splitter->setCollapsible(1, false);
  Splitter->setStretchFactor(0, 0);
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({177, 821 - 177 - 3});
  Splitter->handle(1)->setStatusTip(QStringLiteral("Drag to change size of script list. You can also make it hide"));

  setCentralWidget(ControlsPanel);

  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusBar->setStatusTip(QStringLiteral("This is the status bar. It will show useful hints"));
  ProblemStatus = new TProblemStatus(StatusBar);
  StatusBar->addPermanentWidget(ProblemStatus);
  setStatusBar(StatusBar);
  // Notes stay until a hint or the next note takes their place.
  Messages::SetStatusSink([bar = QPointer<QStatusBar>(StatusBar)](const QString& text) {
    if (!bar) return;
    if (text.isEmpty())
      bar->clearMessage();
    else
      bar->showMessage(text);
  });
}

void TMainForm::BuildMenus() {
  auto A = [this](Cmd c) { return Action(c); };
  auto own = [this](Cmd c) { return Actions->OwnShortcut(c); };
  const TMenuEntryDef sep{nullptr, {}};

  // Context menus carry keys of their own, which win over the commands' own keys.
  TabPopup = new TPopupMenu(QStringLiteral("TabPopup"),
                            {{A(Cmd::NextScript), key("Ctrl+Tab")},
                             {A(Cmd::PreviousScript), key("Ctrl+Shift+Tab")},
                             sep,
                             {A(Cmd::SaveScript), key("Ctrl+S")},
                             {A(Cmd::CloseScript), key("Ctrl+F4")},
                             sep,
                             {A(Cmd::SaveAll), key("Ctrl+Shift+S")},
                             {A(Cmd::CloseAll), key("Ctrl+Shift+F4")}},
                            this);
  DocumentPopup = new TPopupMenu(QStringLiteral("DocumentPopup"),
                                 {{A(Cmd::Undo), key("Ctrl+Z")},
                                  {A(Cmd::Redo), key("Ctrl+Y")},
                                  sep,
                                  {A(Cmd::ScriptCut), key("Ctrl+X")},
                                  {A(Cmd::ScriptCopy), key("Ctrl+C")},
                                  {A(Cmd::ScriptPaste), key("Ctrl+V")},
                                  sep,
                                  {A(Cmd::Find), key("Ctrl+F")},
                                  {A(Cmd::FindNext), key("F3")},
                                  {A(Cmd::FindPrevious), key("Shift+F3")},
                                  {A(Cmd::Replace), key("Ctrl+H")},
                                  sep,
                                  {A(Cmd::Jump), key("Ctrl+G")},
                                  sep,
                                  {A(Cmd::GotoDefinition), own(Cmd::GotoDefinition)},
                                  {A(Cmd::FindUses), own(Cmd::FindUses)},
                                  {A(Cmd::NavigateBack), own(Cmd::NavigateBack)},
                                  {A(Cmd::Outline), own(Cmd::Outline)},
                                  {A(Cmd::GotoSymbol), own(Cmd::GotoSymbol)},
                                  sep,
                                  {A(Cmd::Execute), key("F5")}},
                                 this);
  ScriptListPopup = new TPopupMenu(QStringLiteral("ScriptListPopup"),
                                   {{A(Cmd::ListUndo), key("Ctrl+Z")},
                                    {A(Cmd::ListRedo), key("Ctrl+Y")},
                                    {A(Cmd::UndoReplace), {}},
                                    sep,
                                    {A(Cmd::Insert), key("Ins")},
                                    {A(Cmd::ListCut), key("Ctrl+X")},
                                    {A(Cmd::ListCopy), key("Ctrl+C")},
                                    {A(Cmd::ListPaste), key("Ctrl+V")},
                                    {A(Cmd::Delete), key("Del")},
                                    sep,
                                    {A(Cmd::MoveUp), key("Alt+Up")},
                                    {A(Cmd::MoveDown), key("Alt+Down")},
                                    sep,
                                    {A(Cmd::GlobalFind), own(Cmd::GlobalFind)},
                                    sep,
                                    {A(Cmd::SaveList), key("Ctrl+S")},
                                    {A(Cmd::ReloadList), key("Ctrl+R")}},
                                   this);

  // The main menu's keys: the commands' own shortcuts, while their menu shows.
  TKeyTable windowKeys;
  QMenuBar* bar = menuBar();
  auto* barStyle = new TMenuBarStyle;
  barStyle->setParent(this);  // outlives the menu bar, which is an older child
  bar->setStyle(barStyle);
  // An entry shows the key that runs it where it acts (the context menu's), else its own.
  auto mainMenu = [&](const char* name, const char* caption, const char* hint, Image image, const QList<Cmd>& entries,
                      const TPopupMenu* keysOf) {
    QMenu* m = menuBar()->addMenu(QString::fromUtf8(caption));
    m->setObjectName(QString::fromLatin1(name));
    m->menuAction()->setIcon(Images::Icon(image));
    m->menuAction()->setStatusTip(QString::fromUtf8(hint));
    for (const Cmd c : entries) {
      if (c == Cmd::Count) {
        m->addSeparator();
        continue;
      }
      const QKeySequence shown = keysOf && !keysOf->Keys().KeyOf(A(c)).isEmpty() ? keysOf->Keys().KeyOf(A(c)) : own(c);
      // The Project menu names the game maker shorter than the command does.
      const QString entryCaption = c == Cmd::OpenGame ? QStringLiteral("Open &RPGXP") : QString();
      m->addAction(MakeMenuEntry(A(c), shown, this, entryCaption));  // hints go to the status bar
      windowKeys.Add(own(c), A(c), m->menuAction());
    }
    return m;
  };
  constexpr Cmd line = Cmd::Count;

  MMProject =
      mainMenu("MMProject", "&Project", "Various options related to the project", Image::Project,
               {Cmd::OpenProject, Cmd::CloseProject, Cmd::SaveProject, line, Cmd::ExportScripts, Cmd::ImportScripts,
                line, Cmd::CheckAll, Cmd::ExecuteAll, line, Cmd::OpenGame, Cmd::RunGame, line, Cmd::ExitScrivel},
               nullptr);
  MMScriptList = mainMenu(
      "MMScriptList", "Script &list", "Same as the script list context menu", Image::List,
      {Cmd::ListUndo, Cmd::ListRedo, Cmd::UndoReplace, line, Cmd::Insert, Cmd::ListCut, Cmd::ListCopy, Cmd::ListPaste,
       Cmd::Delete, line, Cmd::MoveUp, Cmd::MoveDown, line, Cmd::GlobalFind, line, Cmd::SaveList, Cmd::ReloadList},
      ScriptListPopup);
  MMScripttabs = mainMenu("MMScripttabs", "Script &tabs", "Same as the script tabs context menu", Image::Tabs,
                          {Cmd::NextScript, Cmd::PreviousScript, line, Cmd::SaveScript, Cmd::CloseScript, line,
                           Cmd::SaveAll, Cmd::CloseAll},
                          TabPopup);
  MMScript = mainMenu("MMScript", "&Script", "Same as the script's context menu", Image::Script,
                      {Cmd::Undo,
                       Cmd::Redo,
                       line,
                       Cmd::ScriptCut,
                       Cmd::ScriptCopy,
                       Cmd::ScriptPaste,
                       line,
                       Cmd::Find,
                       Cmd::FindNext,
                       Cmd::FindPrevious,
                       Cmd::Replace,
                       line,
                       Cmd::Jump,
                       line,
                       Cmd::GotoDefinition,
                       Cmd::FindUses,
                       Cmd::NavigateBack,
                       Cmd::Outline,
                       Cmd::GotoSymbol,
                       line,
                       Cmd::Execute},
                      DocumentPopup);
  About1 = menuBar()->addAction(Images::Icon(Image::About), QStringLiteral("&About"));
  About1->setObjectName(QStringLiteral("About1"));
  About1->setStatusTip(QStringLiteral("Display an about box with credits"));
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);

  // The editor's searches, the jump and the run act on the current script from
  // anywhere in the window (the script list, the name field), not only in the
  // editor. Its editing keys stay with the control that has the focus.
  for (const Cmd c : {Cmd::Find, Cmd::FindNext, Cmd::FindPrevious, Cmd::Replace, Cmd::Jump, Cmd::Execute})
    windowKeys.Add(DocumentPopup->Keys().KeyOf(A(c)), A(c), MMScript->menuAction());
  // Ctrl+S saves wherever it is pressed: where the list's or the tab's own save has
  // nothing to write (a clean tab after "Keep mine"), the project's save writes
  // what is still unsaved.
  windowKeys.Add(key("Ctrl+S"), A(Cmd::SaveProject), MMProject->menuAction());

  // At start only the Project menu and About show.
  MMScriptList->menuAction()->setVisible(false);
  MMScripttabs->menuAction()->setVisible(false);
  MMScript->menuAction()->setVisible(false);

  AttachPopup(ListPanel->ScriptList, ScriptListPopup);
  AttachPopup(Scripts, TabPopup);
  AttachPopup(Script, DocumentPopup);
  Scripts->SetTabPopupMenu(TabPopup);  // the tab strip asks for its menu itself

  // Go to symbol and Go back need no script shown, only the project: their keys act
  // while the Script menu is hidden as well.
  for (const Cmd c : {Cmd::GotoSymbol, Cmd::NavigateBack}) windowKeys.Add(own(c), A(c));

  // Last in line, after every context menu.
  Router->SetWindowKeys(this, windowKeys);
}

void TMainForm::AttachPopup(QWidget* control, TPopupMenu* popup) { Router->AttachPopup(control, popup); }

void TMainForm::FormCreate() {
  MMProject->menuAction()->setVisible(true);
  Script->setEnabled(false);  // until a script opens in a tab
  // The store's program went into the interpreter with the store.
  if (!Store->Ready()) {
    DataModelReady = false;
    UpdateCommandStates();
    Messages::Show(QString::fromUtf8(Msg::RubyInitFailed));
  }
}

void TMainForm::About1Click() { Messages::Show(AboutText); }

void TMainForm::ExitScrivelExecute() { close(); }

void TMainForm::EditorCommand(unsigned int message) {
  if (Script->isEnabled()) Script->SendScintilla(message);  // the placeholder takes no edits
}
void TMainForm::UndoExecute() { EditorCommand(QsciScintillaBase::SCI_UNDO); }
void TMainForm::RedoExecute() { EditorCommand(QsciScintillaBase::SCI_REDO); }
void TMainForm::ScriptCutExecute() { EditorCommand(QsciScintillaBase::SCI_CUT); }
void TMainForm::ScriptCopyExecute() { EditorCommand(QsciScintillaBase::SCI_COPY); }
void TMainForm::ScriptPasteExecute() { EditorCommand(QsciScintillaBase::SCI_PASTE); }

void TMainForm::JumpExecute() { JumpToLine(Script, JumpForm); }

bool TMainForm::GotoLine(ScriptId id, int line, int startOffset, int endOffset) {
  return Tabs->GotoLine(id, line, startOffset, endOffset);
}
void TMainForm::FindExecute() { SciSearchReplace->ExecuteSearchDialog(); }
void TMainForm::FindNextExecute() {
  if (SciSearchReplace->SearchText.isEmpty())
    SciSearchReplace->ExecuteSearchDialog();
  else
    SciSearchReplace->RunSearch(false, false, 0);
}
void TMainForm::FindPreviousExecute() { SciSearchReplace->RunSearch(false, true, 0); }
void TMainForm::ReplaceExecute() { SciSearchReplace->ExecuteReplaceDialog(); }

void TMainForm::closeEvent(QCloseEvent* event) {
  RunCommand(Action(Cmd::CloseProject));
  if (Project->ScriptsPath.isEmpty())
    event->accept();
  else
    event->ignore();
}
