#pragma once
// Cut, copy and paste of whole script records in the list, through the clipboard
// format RPG Maker XP's script editor uses, so records travel between projects and
// to and from that editor.
#include <QObject>

#include "workspace/BinClipboard.h"

class TActions;
class TScriptStore;
class TScriptListPanel;

// Runs the commands ListCut, ListCopy and ListPaste.
class TScriptClipboard : public QObject {
  Q_OBJECT
 public:
  static inline const QByteArray FormatName = "RPGXP SCRIPT";

  TScriptClipboard(TScriptStore* store, TScriptListPanel* list, const TActions& actions, QObject* parent = nullptr);

  TBinClipboard BinClipboard{FormatName};

  void ListCopyExecute();
  void ListCutExecute();
  void ListPasteExecute();

 private:
  // True when the selected record is on the clipboard.
  bool copySelected();
  void paste();

  TScriptStore* Store;
  TScriptListPanel* List;
};
