#include "store/DataModelGuard.h"

#include "store/Expressions.h"
#include "store/RubyEval.h"

namespace {
// Where the bytes go for the data model to load them back.
constexpr const char* kDumpGlobal = "scrivel_collection_before_run";
}  // namespace

const QList<const char*>& TDataModelGuard::HiddenFunctions() {
  static const QList<const char*> names = {"get_script_name", "get_script",      "set_script_contents",
                                           "save_scripts",    "restore_scripts", "write_file_safely",
                                           "is_main?",        "id_exists?",      "insert",
                                           "paste",           "dump",            "delete",
                                           "global_search",   "inflate_scripts"};
  return names;
}

const QList<const char*>& TDataModelGuard::KeptGlobals() {
  // Beside the collection, its caches: they hold the decompressed texts, which a
  // script must not see or change either.
  static const QList<const char*> names = {"scripts", "script_index", "script_texts", "search_numbers",
                                           "search_blocks"};
  return names;
}

TDataModelGuard::TDataModelGuard(TRubyEval& dataModel) : m_dataModel(dataModel) {
  m_before = m_dataModel.EvalString(Expr::DumpCollection()).toBytes();
  m_compare = m_dataModel.Succeeded();
  m_dataModel.EvalString(Expr::FreezeCaches());
  m_saved.resize(KeptGlobals().size());
  for (size_t i = 0; i < m_saved.size(); ++i) {
    m_saved[i] = RubyWrapper::ReadGlobal(KeptGlobals()[i]);
    RubyWrapper::Protect(&m_saved[i]);
  }
  for (const char* name : KeptGlobals()) RubyWrapper::AssignGlobal(name, RubyWrapper::Nil());
  for (const char* name : HiddenFunctions()) RubyWrapper::RemoveMethod(name);
}

TDataModelGuard::~TDataModelGuard() { Restore(); }

bool TDataModelGuard::Restore() {
  if (m_restored) return true;
  m_restored = true;
  // The data-model script defines the functions anew and resets the globals; only
  // then do the kept values go back.
  m_dataModel.Evaluate();
  RubyWrapper::SetScriptName("ruby");
  for (size_t i = 0; i < m_saved.size(); ++i) RubyWrapper::AssignGlobal(KeptGlobals()[i], m_saved[i]);
  for (RubyValue& v : m_saved) RubyWrapper::Unprotect(&v);
  m_dataModel.EvalString(Expr::ThawCaches());
  if (!m_compare || m_dataModel.EvalString(Expr::DumpCollection()).toBytes() == m_before) return true;
  RubyWrapper::AssignGlobal(kDumpGlobal, RubyWrapper::NewString(m_before));
  m_dataModel.EvalString(Expr::LoadScriptData(kDumpGlobal, "The collection before the run"));
  RubyWrapper::AssignGlobal(kDumpGlobal, RubyWrapper::Nil());
  return false;
}
