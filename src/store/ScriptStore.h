#pragma once
// The script collection of one project, and every operation on it: the one way the
// window and scrivel-cli reach it. It lives in the embedded interpreter, which reads
// and writes Scripts.rxdata itself; what crosses over are bytes, numbers and script
// ids, never Ruby source. Names and texts are bytes (UTF-8 as Scrivel writes them);
// paths are the system's bytes.
#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>
#include <utility>

#include "store/EvalWatch.h"
#include "store/ReplaceRows.h"
#include "store/ScriptId.h"
#include "store/SearchRows.h"
#include "store/StoreResult.h"

class TScriptStore;

class EvalValue;
namespace StoreTesting {
EvalValue Eval(TScriptStore& store, const QByteArray& source, QByteArray* error);
}

// What a global search looks for.
struct TSearchQuery {
  QByteArray Text;             // UTF-8
  bool Regex = false;          // a Ruby regular expression without its slashes; else plain text
  bool CaseSensitive = false;  // else letters match in either case, as Unicode folds them
};

class TScriptStore {
 public:
  TScriptStore();
  ~TScriptStore();
  TScriptStore(const TScriptStore&) = delete;
  TScriptStore& operator=(const TScriptStore&) = delete;

  // Whether the store's own program runs in the interpreter; when it does not (the
  // zlib extension is missing, say), every operation fails with StartError().
  bool Ready() const;
  QByteArray StartError() const;

  // --- The file -------------------------------------------------------------
  enum class Ids {
    FreshForDuplicates,  // a record whose id an earlier one has gets a fresh id, the same every time
    AsInFile,            // every id as the file has it (what is written back is then the file's own)
  };
  enum class Texts {
    All,       // every text is made now (and checked against the bounds): searches find them ready
    OnDemand,  // each when it is first read (listing names, reading one script)
  };
  struct TLoaded {
    int Renumbered = 0;         // records that got a fresh id
    QByteArray LeftBehindNote;  // the copies cut-short saves left beside the file; empty when none
  };
  // Replaces the collection with what the script file holds; on failure it stays as
  // it was.
  TStoreResult<TLoaded> Load(const QByteArray& path, Ids ids, Texts texts = Texts::All);
  // Writes the collection to the file, through a temporary file or, where a rename
  // would not keep the file as it is (hard links, another owner), in place with
  // copies beside it. Gives the note on copies left beside it.
  TStoreResult<QByteArray> Save(const QByteArray& path);
  // Writes a kept version back over the file, byte for byte, once it has passed the
  // check every loaded file passes; the collection is not touched.
  TStoreResult<QByteArray> Restore(const QByteArray& path, const QByteArray& versionPath);
  // The whole collection as a save would write it, with these texts in place of the
  // stored ones (the unsaved texts of tabs); the collection stays as it is.
  TStoreResult<QByteArray> DumpWithTexts(const QList<std::pair<ScriptId, QByteArray>>& texts);

  // --- Records ----------------------------------------------------------------
  // Positions are 0-based list places; -1 is the last record where a place is read.
  int Count();
  TStoreResult<QList<QByteArray>> Names();
  std::optional<ScriptId> IdAt(int position);  // none when there is no record there or its id is no script id
  std::optional<QByteArray> NameAt(int position);
  int PositionOf(ScriptId id);  // -1 when no record has the id
  bool Contains(ScriptId id);
  bool IsMain(ScriptId id);  // the last record: the game starts there
  std::optional<QByteArray> Name(ScriptId id);
  TStoreResult<QByteArray> Text(ScriptId id);
  TStoreStatus SetText(ScriptId id, const QByteArray& text);
  // What SetTexts changed, to take it back.
  struct TTextChange {
    std::shared_ptr<void> Held;
    qsizetype Count = 0;  // scripts whose text changed
  };
  // Several texts at once, all or none; a script whose text stays as it is keeps its
  // compressed bytes.
  TStoreResult<TTextChange> SetTexts(const QList<std::pair<ScriptId, QByteArray>>& texts);
  // Each script that still holds the text the change gave it gets its own back, its
  // compressed bytes as they were; gives the ids of the scripts that did not.
  TStoreResult<QList<ScriptId>> PutBack(const TTextChange& change);
  TStoreStatus Rename(int position, const QByteArray& name);
  // An empty script at the position (-1: directly above the last); gives its position.
  TStoreResult<int> Insert(int position);
  // A record as Dump gives it (the clipboard's bytes), checked before anything is
  // loaded from them; its id stays unless it is taken. Gives its position.
  TStoreResult<int> Paste(int position, const QByteArray& record);
  // The record at a position as the clipboard takes it, with text in place of its own
  // when given.
  TStoreResult<QByteArray> Dump(int position, const std::optional<QByteArray>& text = std::nullopt);
  TStoreStatus Move(int from, int to);
  TStoreStatus Delete(int position);  // a position outside the collection changes nothing

  struct TScript {
    std::optional<ScriptId> Id;  // none when the record's id is no script id (a number past 64 bits)
    QByteArray Name;
    QByteArray Text;
  };
  // Every record with its text, in list order (for a run); fails naming the first
  // script whose text is damaged.
  TStoreResult<QList<TScript>> Scripts();

  // --- Search -----------------------------------------------------------------
  // Every line of every script that the query matches (the first match of a line),
  // at most TSearchRows::Cap rows; bounded by the watch.
  TStoreResult<TSearchRows> Search(const TSearchQuery& query, const TEvalWatch& watch = {});
  // What replacing every match of the query would do: String#gsub over each script's
  // whole text (plain text replaced literally, else \1, \k<name>, \0 as gsub reads
  // them), at most TReplaceRows::Cap rows; bounded by the watch. texts: what to search
  // in place of the stored text of these scripts (the unsaved texts of tabs).
  TStoreResult<TReplaceRows> PlanReplace(const TSearchQuery& query, const QByteArray& replacement,
                                         const QList<std::pair<ScriptId, QByteArray>>& texts = {},
                                         const TEvalWatch& watch = {});

  // --- Script files (a folder of .rb files with a manifest) ----------------------
  struct TExported {
    qint64 Scripts = 0, Written = 0, Removed = 0;
  };
  TStoreResult<TExported> Export(const QByteArray& dir);
  // The .rb files of the folder that its manifest does not list.
  TStoreResult<QList<QByteArray>> Unlisted(const QByteArray& dir);
  struct TImported {
    qint64 Scripts = 0, Edited = 0, Added = 0;
  };
  // The collection becomes what the folder holds; the one it replaces is kept until
  // ForgetReplaced or RestoreReplaced. Scripts whose id and text are unchanged keep
  // their compressed bytes.
  TStoreResult<TImported> Import(const QByteArray& dir, bool addNew);
  void RestoreReplaced();
  void ForgetReplaced();
  // Every name as the manifest writes it (bytes that are no text escaped).
  QList<QByteArray> EscapedNames();

  // --- The syntax check (ScriptCheck compiles) -----------------------------------
  struct TCheckText {
    int Position = 0;
    QByteArray Name;                 // as EscapedNames writes it
    std::optional<QByteArray> Text;  // none when it is damaged
    QByteArray Damage;               // then what is wrong with it
  };
  // Every script's text as the check reads it, in list order.
  TStoreResult<QList<TCheckText>> CheckTexts();
  struct TTextVersion {
    std::optional<ScriptId> Id;  // none when the record's id is no script id
    QByteArray Name;
    qint64 Version = 0;  // another number whenever the record's text is replaced
  };
  // Every record, in list order: the check tells what changed without reading texts.
  TStoreResult<QList<TTextVersion>> TextVersions();

  struct Slot;

 private:
  friend EvalValue StoreTesting::Eval(TScriptStore&, const QByteArray&, QByteArray*);
  std::unique_ptr<Slot> m_slot;
};
