#include "store/ScriptFileExpressions.h"

#include <QFile>

#include "store/Expressions.h"

namespace Expr {
QByteArray ExportScriptFiles(const QString& dir) { return ExportScriptFiles(QFile::encodeName(dir)); }
QByteArray ExportScriptFiles(const QByteArray& nativeDir) {
  return "export_script_files(" + QuoteRubyPath(nativeDir) + ")";
}
QByteArray ImportScriptFiles(const QString& dir, bool addNew) {
  return ImportScriptFiles(QFile::encodeName(dir), addNew);
}
QByteArray ImportScriptFiles(const QByteArray& nativeDir, bool addNew) {
  return "import_script_files(" + QuoteRubyPath(nativeDir) + (addNew ? ", true)" : ", false)");
}
QByteArray UnlistedScriptFiles(const QString& dir) { return "unlisted_script_files(" + QuoteRubyPath(dir) + ")"; }
QByteArray RestoreReplacedScripts() { return "restore_replaced_scripts"; }
QByteArray ForgetReplacedScripts() { return "forget_replaced_scripts"; }
QByteArray ScriptTextsToCheck() { return "script_texts_to_check"; }
QByteArray EscapedScriptNames() { return "$scripts.map { |s| ScriptFiles.escape_name(s[1]) }"; }
}  // namespace Expr
