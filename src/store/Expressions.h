#pragma once
// The Ruby expressions through which the window side works on the collection.
// Every text that goes into one is made a literal by QuoteRubyString.
#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

#include "store/ScriptId.h"

// A double-quoted Ruby literal that evaluates to exactly these bytes.
QByteArray QuoteRubyString(const QByteArray& text);
// A path in the platform's file-name encoding, quoted.
QByteArray QuoteRubyPath(const QString& path);
// A path as the system's bytes (the command line's), quoted as it is.
QByteArray QuoteRubyPath(const QByteArray& nativePath);

namespace Expr {
// Duplicate ids get fresh ones, the same for the same file every time (the window
// tells scripts apart by id).
QByteArray LoadScripts(const QString& path);
// Every id kept as the file has it, duplicates included (what is written back is
// then the file's own).
QByteArray LoadScriptsKeepingIds(const QByteArray& nativePath);
// After a load or a save: the copies cut-short saves left beside the file, named
// (nil when there are none).
QByteArray LeftBehindNote();
QByteArray SaveScripts(const QString& path);
QByteArray SaveScripts(const QByteArray& nativePath);
// Writes a kept version back over the file, byte for byte.
QByteArray RestoreScripts(const QByteArray& nativePath, const QString& version);
QByteArray GetScriptNames();
QByteArray RecordId(int pos);                                // "$scripts[%d][0]"
QByteArray RecordName(int pos);                              // "$scripts[%d][1]"
QByteArray SetRecordName(int pos, const QString& name);      // "$scripts[%d][1] = %s"
QByteArray SetRecordNameBytes(int pos, const QByteArray& name);  // the same with the name's very bytes
QByteArray GetScript(ScriptId id);
QByteArray GetScriptName(ScriptId id);
QByteArray SetScriptContents(ScriptId id, const QByteArray& code);
QByteArray Insert(int pos);
QByteArray Dump(int pos);
// The record's dump carrying this text instead of its own (a tab's unsaved text).
QByteArray DumpWithText(int pos, const QByteArray& text);
QByteArray MoveScript(int from, int to);
QByteArray Paste(int pos);
QByteArray Delete(int pos);
QByteArray IdExists(ScriptId id);
QByteArray PositionOf(ScriptId id);  // the record's list position, nil when there is none
QByteArray IsMain(ScriptId id);
QByteArray GlobalSearch(const QByteArray& patternLiteral);
QByteArray ResultsCapped();  // true when the last search matched more lines than it gave rows
// A minor collection, once the rows of a search are dropped: their garbage goes
// now, in a few milliseconds, not later in a full collection of a grown heap.
QByteArray CollectSearchGarbage();
QByteArray InflateScripts();
QByteArray DumpCollection();  // the whole collection as a save would write it
// The dump as it would be with these texts stored; the collection stays as it is.
QByteArray DumpCollectionWithTexts(const QList<std::pair<ScriptId, QByteArray>>& texts);
// Every record as three flat values: id as text, name, text (for a script run).
QByteArray InflatedScriptsFlat();
QByteArray ScriptPosition(ScriptId id);  // the record's position; nil when no record has the id
}  // namespace Expr
