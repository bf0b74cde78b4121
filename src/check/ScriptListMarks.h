#pragma once
// The script list shows which scripts have problems: a symbol before each entry
// (red for an error, amber for a construct that only Ruby 1.8 accepts; a clear one
// where there is nothing, so every name starts at the same place) and the first
// problem as the entry's tooltip.
#include <QIcon>
#include <QObject>

class QListWidget;
class TProblemsCheck;
struct TScriptProblems;

class TScriptListMarks : public QObject {
  Q_OBJECT
 public:
  TScriptListMarks(QListWidget* list, const TProblemsCheck& check, QObject* parent = nullptr);

  // The tooltip of an entry: its first problem and how many more there are.
  static QString Tooltip(const TScriptProblems& script);

 private:
  void update();

  QListWidget* List;
  const TProblemsCheck& Check;
  QIcon m_error, m_note, m_none;
};
