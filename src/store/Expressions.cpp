#include "store/Expressions.h"

#include <QFile>

QByteArray QuoteRubyString(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size() + text.size() / 16 + 2);
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '#': out += "\\#"; break;
      // The parser reads CR LF in source as LF, even inside a literal; an escaped CR
      // keeps the text's line ends as they are.
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

QByteArray QuoteRubyPath(const QString& path) { return QuoteRubyString(QFile::encodeName(path)); }
QByteArray QuoteRubyPath(const QByteArray& nativePath) { return QuoteRubyString(nativePath); }

namespace Expr {
namespace {
QByteArray num(qint64 n) { return QByteArray::number(n); }
QByteArray call(const char* fn, const QByteArray& args) { return QByteArray(fn) + "(" + args + ")"; }
}  // namespace

QByteArray LoadScripts(const QString& path) { return call("load_scripts", QuoteRubyPath(path)); }
QByteArray LoadScriptsKeepingIds(const QByteArray& nativePath) {
  return call("load_scripts", QuoteRubyPath(nativePath) + ", false");
}
QByteArray LeftBehindNote() { return "$left_behind_note"; }
QByteArray SaveScripts(const QString& path) { return call("save_scripts", QuoteRubyPath(path)); }
QByteArray SaveScripts(const QByteArray& nativePath) { return call("save_scripts", QuoteRubyPath(nativePath)); }
QByteArray RestoreScripts(const QByteArray& path, const QString& version) {
  return call("restore_scripts", QuoteRubyPath(path) + ", " + QuoteRubyPath(version));
}
QByteArray GetScriptNames() { return "get_script_names"; }
QByteArray RecordId(int pos) { return "$scripts[" + num(pos) + "][0]"; }
QByteArray RecordName(int pos) { return "$scripts[" + num(pos) + "][1]"; }
QByteArray SetRecordName(int pos, const QString& name) {
  return "$scripts[" + num(pos) + "][1] = " + QuoteRubyString(name.toUtf8());
}
QByteArray SetRecordNameBytes(int pos, const QByteArray& name) {
  return "$scripts[" + num(pos) + "][1] = " + QuoteRubyString(name);
}
QByteArray GetScript(ScriptId id) { return call("get_script", id.Text()); }
QByteArray GetScriptName(ScriptId id) { return call("get_script_name", id.Text()); }
QByteArray SetScriptContents(ScriptId id, const QByteArray& code) {
  return call("set_script_contents", id.Text() + ", " + QuoteRubyString(code));
}
QByteArray Insert(int pos) { return call("insert", num(pos)); }
QByteArray Dump(int pos) { return call("dump", num(pos)); }
QByteArray DumpWithText(int pos, const QByteArray& text) {
  return call("dump_with_text", num(pos) + ", " + QuoteRubyString(text));
}
QByteArray MoveScript(int from, int to) { return call("move_script", num(from) + ", " + num(to)); }
QByteArray Paste(int pos) { return call("paste", num(pos)); }
QByteArray Delete(int pos) { return call("delete", num(pos)); }
QByteArray IdExists(ScriptId id) { return call("id_exists?", id.Text()); }
QByteArray PositionOf(ScriptId id) { return "$scripts.index { |s| s[0] == " + id.Text() + " }"; }
QByteArray IsMain(ScriptId id) { return call("is_main?", id.Text()); }
QByteArray GlobalSearch(const QByteArray& patternLiteral) { return call("global_search", patternLiteral); }
QByteArray ResultsCapped() { return "$results_capped"; }
QByteArray CollectSearchGarbage() { return "GC.start(full_mark: false, immediate_sweep: true)"; }
QByteArray InflateScripts() { return "inflate_scripts"; }
QByteArray DumpCollection() { return "dump_bytes($scripts)"; }
QByteArray DumpCollectionWithTexts(const QList<std::pair<ScriptId, QByteArray>>& texts) {
  QByteArray hash = "{";
  for (const auto& [id, text] : texts) hash += id.Text() + " => " + QuoteRubyString(text) + ", ";
  return call("dump_bytes_with_texts", hash + "}");
}
QByteArray InflatedScriptsFlat() { return "inflate_scripts.flatten(1)"; }
QByteArray ScriptPosition(ScriptId id) { return "$scripts.index { |s| s[0] == " + id.Text() + " }"; }
}  // namespace Expr
