#pragma once
// While a guard lives, code run for the user (a script run) cannot reach the
// collection: the data-model functions that read or change it are removed and the
// collection and the data model's other globals are set aside. The guard puts
// everything back when it goes, also when the window side throws meanwhile.
// A script can still find the collection's objects (ObjectSpace): the caches are
// frozen meanwhile, and a collection that changed all the same is loaded back from
// the bytes it had before.
#include <QByteArray>
#include <QList>
#include <vector>

#include "store/RubyWrapper.h"

class TRubyEval;

class TDataModelGuard {
 public:
  // dataModel: the evaluator whose Expression is the data-model script.
  explicit TDataModelGuard(TRubyEval& dataModel);  // HideDataModel
  ~TDataModelGuard();                               // RestoreDataModel, unless Restore ran
  // RestoreDataModel now, once; later calls do nothing. False when the collection
  // had changed and was put back as it was.
  bool Restore();
  TDataModelGuard(const TDataModelGuard&) = delete;
  TDataModelGuard& operator=(const TDataModelGuard&) = delete;

  // The functions of data_model.rb removed during a run, in the order removed;
  // load_scripts and get_script_names stay.
  static const QList<const char*>& HiddenFunctions();
  // The globals data_model.rb keeps, $scripts first: set aside and put back.
  static const QList<const char*>& KeptGlobals();

 private:
  TRubyEval& m_dataModel;
  bool m_restored = false;
  QByteArray m_before;  // the collection's dump, out of every script's reach
  bool m_compare = false;
  std::vector<RubyValue> m_saved;  // GC-protected while the guard lives; never resized
};
