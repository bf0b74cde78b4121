#pragma once
// The commands that run scripts: Execute runs the script shown in the editor as
// the editor holds it, ExecuteAll runs every script of the collection but the
// last, in order. While they run the data model is hidden from them; the results
// window shows what happened, and its jump goes to the error's line.
#include <QObject>

class TActions;
class TEvalResultsForm;
class TNavigation;
class TRubyEval;

class TScriptExecution : public QObject {
  Q_OBJECT
 public:
  // ruby: the evaluator that holds the data model.
  TScriptExecution(TRubyEval& ruby, TNavigation& navigation, TEvalResultsForm& results, const TActions& actions,
                   QObject* parent = nullptr);

  void ExecuteExecute();
  void ExecuteAllExecute();

 private:
  TRubyEval& Ruby;
  TNavigation& Navigation;
  TEvalResultsForm& Results;
  const TActions& Actions;
};
