#pragma once
// The expressions of the script files part (script_files.rb): the collection as a
// folder of .rb files with a manifest, and back. Paths and labels are quoted.
#include <QByteArray>
#include <QString>

namespace Expr {
QByteArray ExportScriptFiles(const QString& dir);                // [scripts, written, removed]
QByteArray ExportScriptFiles(const QByteArray& nativeDir);
QByteArray ImportScriptFiles(const QString& dir, bool addNew);   // [scripts, edited, added]
QByteArray ImportScriptFiles(const QByteArray& nativeDir, bool addNew);
QByteArray UnlistedScriptFiles(const QString& dir);              // the file names
QByteArray RestoreReplacedScripts();  // the collection an import replaced comes back
QByteArray ForgetReplacedScripts();
QByteArray ScriptTextsToCheck();  // flat rows of four: position, name, text or nil, damage
QByteArray EscapedScriptNames();  // every name as the manifest and check write it
}  // namespace Expr
