#include "store/ScriptStore.h"

#include <ruby.h>

#include "store/GlobalReplace.h"
#include "store/GlobalSearch.h"
#include "store/ParallelInflate.h"
#include "store/RubyCall.h"
#include "store/StoreCall.h"
#include "store/StoreProgram.h"
#include "store/StoreTesting.h"

// Everything here runs on the thread that started the interpreter. Values go to
// Ruby as objects made through the C interface; what comes back is decoded here,
// once.

struct TScriptStore::Slot {
  std::unique_ptr<TRubyHeld> held;  // the collection, once the program runs
  QByteArray startError;
  VALUE collection() const { return held ? held->get() : Qnil; }
};

namespace {

VALUE bytes(const QByteArray& b) { return rb_str_new(b.constData(), b.size()); }
VALUE integer(qint64 n) { return LL2NUM(n); }
VALUE idValue(ScriptId id) { return LL2NUM(id.Value()); }

QByteArray bytesOf(VALUE v) {
  return RB_TYPE_P(v, T_STRING) ? QByteArray(RSTRING_PTR(v), RSTRING_LEN(v)) : QByteArray();
}

std::optional<ScriptId> idOf(VALUE v) {
  if (!RB_INTEGER_TYPE_P(v)) return std::nullopt;
  long long n = 0;
  const int r = rb_integer_pack(v, &n, 1, sizeof n, 0, INTEGER_PACK_NATIVE_BYTE_ORDER | INTEGER_PACK_2COMP);
  if (r == 2 || r == -2) return std::nullopt;  // does not fit in 64 bits
  return ScriptId(n);
}

qint64 integerOf(VALUE v) { return RB_INTEGER_TYPE_P(v) ? NUM2LL(v) : 0; }

QList<QByteArray> byteList(VALUE array) {
  QList<QByteArray> out;
  if (!RB_TYPE_P(array, T_ARRAY)) return out;
  const long n = RARRAY_LEN(array);
  out.reserve(n);
  for (long i = 0; i < n; ++i) out << bytesOf(rb_ary_entry(array, i));
  return out;
}

// The texts of staged.codes, made on several threads, as Ruby Strings (nil for a
// damaged one); nil instead when any text would pass a bound. Each record costs its
// text, shared or not, and a damaged text what it gave before it broke.
VALUE inflatedTexts(VALUE staged) {
  const TRubyOutcome codes = RubyCallMethod(staged, "codes");
  const TRubyOutcome places = RubyCallMethod(staged, "code_slots");
  if (!codes.ok() || !places.ok()) return Qnil;
  std::vector<QByteArrayView> streams;
  streams.reserve(size_t(RARRAY_LEN(codes.value)));
  // The codes are frozen and held by the staged records while the threads read them.
  for (long i = 0; i < RARRAY_LEN(codes.value); ++i) {
    const VALUE c = rb_ary_entry(codes.value, i);
    streams.emplace_back(RSTRING_PTR(c), RSTRING_LEN(c));
  }
  const qint64 perText = qint64(16) << 20, collection = qint64(64) << 20;
  const std::vector<ParallelInflate::TText> texts = ParallelInflate::Run(streams, perText, collection);
  qint64 spent = 0;
  for (long i = 0; i < RARRAY_LEN(places.value); ++i) {
    const ParallelInflate::TText& t = texts[size_t(NUM2LONG(rb_ary_entry(places.value, i)))];
    if (t.What == ParallelInflate::TText::Kind::TooLarge || t.What == ParallelInflate::TText::Kind::Stopped)
      return Qnil;
    spent += t.Produced;
    if (spent > collection) return Qnil;
  }
  VALUE made = rb_ary_new_capa(long(texts.size()));
  for (const ParallelInflate::TText& t : texts)
    rb_ary_push(made, t.What == ParallelInflate::TText::Kind::Whole
                          ? rb_obj_freeze(rb_str_new(t.Text.constData(), t.Text.size()))
                          : Qnil);
  return made;
}

}  // namespace

TScriptStore::TScriptStore() : m_slot(std::make_unique<Slot>()) {
  if (!StoreProgram::Ensure(&m_slot->startError)) return;
  const TRubyOutcome made = RubyCallMethod(rb_const_get(StoreProgram::Module(), rb_intern("Collection")), "new");
  if (made.ok())
    m_slot->held = std::make_unique<TRubyHeld>(made.value);
  else
    m_slot->startError = RubyErrorText(made.error);
}

TScriptStore::~TScriptStore() = default;

bool TScriptStore::Ready() const { return bool(m_slot->held); }
QByteArray TScriptStore::StartError() const { return m_slot->startError; }

namespace {
// A call on the collection that did not happen because the program is not there.
TStoreStatus notReady(const QByteArray& why) { return StoreCall::Failure(EStoreFault::Failed, why); }
}  // namespace

#define STORE_READY_OR(failure)   \
  do {                            \
    if (!Ready()) return failure; \
  } while (0)

// --- The file ---------------------------------------------------------------

TStoreResult<TScriptStore::TLoaded> TScriptStore::Load(const QByteArray& path, Ids ids, Texts texts) {
  STORE_READY_OR(notReady(StartError()));
  const VALUE collection = m_slot->collection();
  const VALUE staged = rb_const_get(StoreProgram::Module(), rb_intern("Staged"));
  const TRubyOutcome read = RubyCallMethodWith(staged, "from_file", bytes(path));
  if (!read.ok()) return StoreCall::FailureOf(read.error, path);
  VALUE made = Qnil;
  if (texts == Texts::All) {
    made = inflatedTexts(read.value);
    // Past a bound, or where the threads and the file disagree: the texts one after
    // the other, as the bounds count them, refuse the file naming the first script
    // that passes one.
    if (NIL_P(made)) {
      const TRubyOutcome inflated = RubyCallMethod(read.value, "inflate_all");
      if (!inflated.ok()) return StoreCall::FailureOf(inflated.error, path);
      made = inflated.value;
    }
  }
  const TRubyOutcome adopted =
      RubyCallMethodWith(collection, "adopt", read.value, made, ids == Ids::FreshForDuplicates ? Qtrue : Qfalse);
  if (!adopted.ok()) return StoreCall::FailureOf(adopted.error, path);
  TLoaded loaded;
  loaded.Renumbered = int(integerOf(adopted.value));
  const TRubyOutcome note = RubyCallMethod(read.value, "note");
  if (note.ok()) loaded.LeftBehindNote = bytesOf(note.value);
  RB_GC_GUARD(made);
  return loaded;
}

TStoreResult<QByteArray> TScriptStore::Save(const QByteArray& path) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome saved = RubyCallMethodWith(m_slot->collection(), "save", bytes(path));
  if (!saved.ok()) return StoreCall::FailureOf(saved.error, path);
  return bytesOf(saved.value);
}

TStoreResult<QByteArray> TScriptStore::Restore(const QByteArray& path, const QByteArray& versionPath) {
  STORE_READY_OR(notReady(StartError()));
  const VALUE safeSave = rb_const_get(StoreProgram::Module(), rb_intern("SafeSave"));
  const TRubyOutcome done = RubyCallMethodWith(safeSave, "restore", bytes(path), bytes(versionPath));
  if (!done.ok()) return StoreCall::FailureOf(done.error, path);
  return bytesOf(done.value);
}

TStoreResult<QByteArray> TScriptStore::DumpWithTexts(const QList<std::pair<ScriptId, QByteArray>>& texts) {
  STORE_READY_OR(notReady(StartError()));
  VALUE hash = rb_hash_new();
  for (const auto& [id, text] : texts) rb_hash_aset(hash, idValue(id), bytes(text));
  const TRubyOutcome dump = RubyCallMethodWith(m_slot->collection(), "dump_with_texts", hash);
  RB_GC_GUARD(hash);
  if (!dump.ok()) return StoreCall::FailureOf(dump.error);
  return bytesOf(dump.value);
}

// --- Records ------------------------------------------------------------------

int TScriptStore::Count() {
  STORE_READY_OR(0);
  const TRubyOutcome n = RubyCallMethod(m_slot->collection(), "size");
  return n.ok() ? int(integerOf(n.value)) : 0;
}

TStoreResult<QList<QByteArray>> TScriptStore::Names() {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome names = RubyCallMethod(m_slot->collection(), "names");
  if (!names.ok()) return StoreCall::FailureOf(names.error);
  return byteList(names.value);
}

std::optional<ScriptId> TScriptStore::IdAt(int position) {
  STORE_READY_OR(std::nullopt);
  const TRubyOutcome id = RubyCallMethodWith(m_slot->collection(), "record_id", integer(position));
  return id.ok() ? idOf(id.value) : std::nullopt;
}

std::optional<QByteArray> TScriptStore::NameAt(int position) {
  STORE_READY_OR(std::nullopt);
  const TRubyOutcome name = RubyCallMethodWith(m_slot->collection(), "record_name", integer(position));
  if (!name.ok() || !RB_TYPE_P(name.value, T_STRING)) return std::nullopt;
  return bytesOf(name.value);
}

int TScriptStore::PositionOf(ScriptId id) {
  STORE_READY_OR(-1);
  const TRubyOutcome pos = RubyCallMethodWith(m_slot->collection(), "position_of", idValue(id));
  return pos.ok() && RB_INTEGER_TYPE_P(pos.value) ? int(integerOf(pos.value)) : -1;
}

bool TScriptStore::Contains(ScriptId id) {
  STORE_READY_OR(false);
  const TRubyOutcome in = RubyCallMethodWith(m_slot->collection(), "include?", idValue(id));
  return in.ok() && RTEST(in.value);
}

bool TScriptStore::IsMain(ScriptId id) {
  STORE_READY_OR(false);
  const TRubyOutcome main = RubyCallMethodWith(m_slot->collection(), "main?", idValue(id));
  return main.ok() && RTEST(main.value);
}

std::optional<QByteArray> TScriptStore::Name(ScriptId id) {
  STORE_READY_OR(std::nullopt);
  const TRubyOutcome name = RubyCallMethodWith(m_slot->collection(), "name_of", idValue(id));
  if (!name.ok()) return std::nullopt;
  return bytesOf(name.value);
}

TStoreResult<QByteArray> TScriptStore::Text(ScriptId id) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome text = RubyCallMethodWith(m_slot->collection(), "text_of", idValue(id));
  if (!text.ok()) return StoreCall::FailureOf(text.error);
  return bytesOf(text.value);
}

TStoreStatus TScriptStore::SetText(ScriptId id, const QByteArray& text) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome set = RubyCallMethodWith(m_slot->collection(), "set_text", idValue(id), bytes(text));
  return set.ok() ? TStoreStatus() : StoreCall::FailureOf(set.error);
}

TStoreResult<TScriptStore::TTextChange> TScriptStore::SetTexts(const QList<std::pair<ScriptId, QByteArray>>& texts) {
  STORE_READY_OR(notReady(StartError()));
  VALUE hash = rb_hash_new();
  for (const auto& [id, text] : texts) rb_hash_aset(hash, idValue(id), bytes(text));
  const TRubyOutcome set = RubyCallMethodWith(m_slot->collection(), "set_texts", hash);
  RB_GC_GUARD(hash);
  if (!set.ok()) return StoreCall::FailureOf(set.error);
  TTextChange change;
  change.Count = RARRAY_LEN(set.value);
  change.Held = std::make_shared<TRubyHeld>(set.value);
  return change;
}

TStoreResult<QList<ScriptId>> TScriptStore::PutBack(const TTextChange& change) {
  STORE_READY_OR(notReady(StartError()));
  if (!change.Held) return QList<ScriptId>();
  const VALUE changes = static_cast<TRubyHeld*>(change.Held.get())->get();
  const TRubyOutcome left = RubyCallMethodWith(m_slot->collection(), "put_back", changes);
  if (!left.ok()) return StoreCall::FailureOf(left.error);
  QList<ScriptId> ids;
  for (long i = 0; i < RARRAY_LEN(left.value); ++i)
    if (const auto id = idOf(rb_ary_entry(left.value, i))) ids << *id;
  return ids;
}

TStoreStatus TScriptStore::Rename(int position, const QByteArray& name) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome set = RubyCallMethodWith(m_slot->collection(), "set_name", integer(position), bytes(name));
  return set.ok() ? TStoreStatus() : StoreCall::FailureOf(set.error);
}

TStoreResult<int> TScriptStore::Insert(int position) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome at = RubyCallMethodWith(m_slot->collection(), "insert", integer(position));
  if (!at.ok()) return StoreCall::FailureOf(at.error);
  return int(integerOf(at.value));
}

TStoreResult<int> TScriptStore::Paste(int position, const QByteArray& record) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome at = RubyCallMethodWith(m_slot->collection(), "paste", integer(position), bytes(record));
  if (!at.ok()) return StoreCall::FailureOf(at.error);
  return int(integerOf(at.value));
}

TStoreResult<QByteArray> TScriptStore::Dump(int position, const std::optional<QByteArray>& text) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome dump =
      RubyCallMethodWith(m_slot->collection(), "dump_record", integer(position), text ? bytes(*text) : Qnil);
  if (!dump.ok()) return StoreCall::FailureOf(dump.error);
  return bytesOf(dump.value);
}

TStoreStatus TScriptStore::Move(int from, int to) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome moved = RubyCallMethodWith(m_slot->collection(), "move", integer(from), integer(to));
  return moved.ok() ? TStoreStatus() : StoreCall::FailureOf(moved.error);
}

TStoreStatus TScriptStore::Delete(int position) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome gone = RubyCallMethodWith(m_slot->collection(), "delete", integer(position));
  return gone.ok() ? TStoreStatus() : StoreCall::FailureOf(gone.error);
}

TStoreResult<QList<TScriptStore::TScript>> TScriptStore::Scripts() {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome all = RubyCallMethod(m_slot->collection(), "all_texts");
  if (!all.ok()) return StoreCall::FailureOf(all.error);
  QList<TScript> out;
  const long n = RARRAY_LEN(all.value);
  out.reserve(n);
  for (long i = 0; i < n; ++i) {
    const VALUE r = rb_ary_entry(all.value, i);
    TScript s;
    s.Id = idOf(rb_ary_entry(r, 0));
    s.Name = bytesOf(rb_ary_entry(r, 1));
    s.Text = bytesOf(rb_ary_entry(r, 2));
    out << s;
  }
  return out;
}

// --- Search -------------------------------------------------------------------

TStoreResult<TSearchRows> TScriptStore::Search(const TSearchQuery& query, const TEvalWatch& watch) {
  STORE_READY_OR(notReady(StartError()));
  return GlobalSearch::Run(m_slot->collection(), query, watch);
}

TStoreResult<TReplaceRows> TScriptStore::PlanReplace(const TSearchQuery& query, const QByteArray& replacement,
                                                     const QList<std::pair<ScriptId, QByteArray>>& texts,
                                                     const TEvalWatch& watch) {
  STORE_READY_OR(notReady(StartError()));
  VALUE hash = Qnil;
  if (!texts.isEmpty()) {
    hash = rb_hash_new();
    for (const auto& [id, text] : texts) rb_hash_aset(hash, idValue(id), bytes(text));
  }
  auto result = GlobalReplace::Run(m_slot->collection(), query, replacement, hash, watch);
  RB_GC_GUARD(hash);
  return result;
}

// --- Script files ---------------------------------------------------------------

TStoreResult<TScriptStore::TExported> TScriptStore::Export(const QByteArray& dir) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome counts = RubyCallMethodWith(m_slot->collection(), "export_files", bytes(dir));
  if (!counts.ok()) return StoreCall::FailureOf(counts.error, dir);
  TExported e;
  e.Scripts = integerOf(rb_ary_entry(counts.value, 0));
  e.Written = integerOf(rb_ary_entry(counts.value, 1));
  e.Removed = integerOf(rb_ary_entry(counts.value, 2));
  return e;
}

TStoreResult<QList<QByteArray>> TScriptStore::Unlisted(const QByteArray& dir) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome files = RubyCallMethodWith(m_slot->collection(), "unlisted_files", bytes(dir));
  if (!files.ok()) return StoreCall::FailureOf(files.error, dir);
  return byteList(files.value);
}

TStoreResult<TScriptStore::TImported> TScriptStore::Import(const QByteArray& dir, bool addNew) {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome counts =
      RubyCallMethodWith(m_slot->collection(), "import_files", bytes(dir), addNew ? Qtrue : Qfalse);
  if (!counts.ok()) return StoreCall::FailureOf(counts.error, dir);
  TImported i;
  i.Scripts = integerOf(rb_ary_entry(counts.value, 0));
  i.Edited = integerOf(rb_ary_entry(counts.value, 1));
  i.Added = integerOf(rb_ary_entry(counts.value, 2));
  return i;
}

void TScriptStore::RestoreReplaced() {
  if (Ready()) RubyCallMethod(m_slot->collection(), "restore_replaced");
}

void TScriptStore::ForgetReplaced() {
  if (Ready()) RubyCallMethod(m_slot->collection(), "forget_replaced");
}

QList<QByteArray> TScriptStore::EscapedNames() {
  STORE_READY_OR({});
  const TRubyOutcome names = RubyCallMethod(m_slot->collection(), "escaped_names");
  return names.ok() ? byteList(names.value) : QList<QByteArray>();
}

TStoreResult<QList<TScriptStore::TCheckText>> TScriptStore::CheckTexts() {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome rows = RubyCallMethod(m_slot->collection(), "check_texts");
  if (!rows.ok()) return StoreCall::FailureOf(rows.error);
  QList<TCheckText> out;
  for (long i = 0; i + 3 < RARRAY_LEN(rows.value); i += 4) {
    TCheckText t;
    t.Position = int(integerOf(rb_ary_entry(rows.value, i)));
    t.Name = bytesOf(rb_ary_entry(rows.value, i + 1));
    const VALUE text = rb_ary_entry(rows.value, i + 2);
    if (RB_TYPE_P(text, T_STRING)) t.Text = bytesOf(text);
    t.Damage = bytesOf(rb_ary_entry(rows.value, i + 3));
    out << t;
  }
  return out;
}

TStoreResult<QList<TScriptStore::TTextVersion>> TScriptStore::TextVersions() {
  STORE_READY_OR(notReady(StartError()));
  const TRubyOutcome rows = RubyCallMethod(m_slot->collection(), "text_versions");
  if (!rows.ok()) return StoreCall::FailureOf(rows.error);
  QList<TTextVersion> out;
  out.reserve(RARRAY_LEN(rows.value) / 3);
  for (long i = 0; i + 2 < RARRAY_LEN(rows.value); i += 3)
    out << TTextVersion{idOf(rb_ary_entry(rows.value, i)), bytesOf(rb_ary_entry(rows.value, i + 1)),
                        integerOf(rb_ary_entry(rows.value, i + 2))};
  return out;
}

// --- For tests ------------------------------------------------------------------

EvalValue StoreTesting::Eval(TScriptStore& store, const QByteArray& source, QByteArray* error) {
  if (!store.Ready()) {
    if (error) *error = store.StartError();
    return {};
  }
  const TRubyOutcome done = RubyCallMethodWith(store.m_slot->collection(), "instance_eval", bytes(source));
  if (!done.ok()) {
    if (error) *error = RubyErrorText(done.error);
    return {};
  }
  if (error) error->clear();
  return RubyToEvalValue(done.value);
}
