#include "store/GlobalReplace.h"

#include <ruby/encoding.h>
#include <ruby/re.h>

#include <cstring>
#include <new>
#include <vector>

#include "store/CollectionWalk.h"
#include "store/RubyCall.h"
#include "store/StoreCall.h"
#include "store/StoreProgram.h"

// The matches are String#gsub's over the whole text: from the start, each search
// going on at the end of the last match, one character further after an empty one.
// A text that is no UTF-8 is matched through its view (see search.rb), the groups
// taken from its own bytes, so what is not replaced stays byte for byte.
//
// The body runs in a Ruby thread of its own (CallWatched), so a stop or the time
// limit can end it anywhere: it holds no C++ objects with destructors on its stack
// and throws no C++ exception; what it works on lives in the job, on the heap.

namespace {

using Row = TReplaceRows::TRow;
using Match = TReplaceRows::TMatch;
using UChar = unsigned char;

struct Job {
  VALUE collection = Qnil;
  VALUE text = Qnil;
  VALUE replacement = Qnil;
  VALUE texts = Qnil;
  bool regex = false;
  bool caseSensitive = false;
  OnigRegion region{};

  std::vector<Row> rows;
  std::vector<Match> matches;
  std::vector<char> replacements;
  bool capped = false;
  OnigPosition onigError = 0;
  bool outOfMemory = false;

  bool done() const { return capped || onigError != 0 || outOfMemory; }
};

// The box that keeps what the body made alive: [job, regexp, subjects, replacement, query].
enum { kJob, kRegexp, kFound, kReplacement };

long lineEndFrom(const UChar* s, long at, long len) {
  if (at >= len) return len;
  const void* nl = std::memchr(s + at, '\n', size_t(len - at));
  return nl ? long(static_cast<const UChar*>(nl) - s) + 1 : len;
}

// The line that holds at: its start and number, moved on from where they were.
void advanceTo(const UChar* s, long at, long* start, quint32* number) {
  for (long p = *start; p < at;) {
    const void* nl = std::memchr(s + p, '\n', size_t(at - p));
    if (!nl) break;
    p = long(static_cast<const UChar*>(nl) - s) + 1;
    ++*number;
    *start = p;
  }
}

long nextChar(const UChar* s, long len, long i, bool utf8) {
  ++i;
  if (utf8)
    while (i < len && (s[i] & 0xC0) == 0x80) ++i;
  return i;
}

// One match: its replacement kept, and the match put in the row of its line (a new
// row, or the last one when the match starts on a line of it).
void addMatch(Job* job, quint32 script, const UChar* s, long len, long a, long b, VALUE with, long* lineStart,
              quint32* line) {
  if (qsizetype(job->matches.size()) >= TReplaceRows::MatchCap) {
    job->capped = true;
    return;
  }
  advanceTo(s, a, lineStart, line);
  const bool joins = !job->rows.empty() && job->rows.back().Script == script && job->rows.back().Count > 0 &&
                     *lineStart < long(job->rows.back().LineEnd);
  if (!joins && qsizetype(job->rows.size()) >= TReplaceRows::Cap) {
    job->capped = true;
    return;
  }
  try {
    const quint32 at = quint32(job->replacements.size());
    const long n = RSTRING_LEN(with);
    job->replacements.insert(job->replacements.end(), RSTRING_PTR(with), RSTRING_PTR(with) + n);
    job->matches.push_back({quint32(a), quint32(b), at, quint32(n)});
    if (!joins)
      job->rows.push_back(
          {script, *line, quint32(*lineStart), quint32(lineEndFrom(s, a, len)), quint32(job->matches.size() - 1), 0});
  } catch (const std::bad_alloc&) {
    job->outOfMemory = true;
    return;
  }
  Row& row = job->rows.back();
  ++row.Count;
  // A match over a line feed takes the lines it reaches into its row.
  if (b > a && b - 1 >= long(row.LineEnd)) row.LineEnd = quint32(lineEndFrom(s, b - 1, len));
}

VALUE replaceBody(VALUE box) {
  Job* job = reinterpret_cast<Job*>(NUM2ULL(rb_ary_entry(box, kJob)));
  const VALUE search = rb_const_get(StoreProgram::Module(), rb_intern("Search"));
  const VALUE re = rb_funcall(search, rb_intern("regexp"), 3, job->text, job->regex ? Qtrue : Qfalse,
                              job->caseSensitive ? Qtrue : Qfalse);
  rb_ary_store(box, kRegexp, re);
  const VALUE found = rb_funcall(job->collection, rb_intern("search_subjects"), 1, job->texts);
  rb_ary_store(box, kFound, found);
  const bool utf8 = RTEST(rb_funcall(search, rb_intern("utf8?"), 1, re));
  // The replacement is read as the pattern's texts are: UTF-8, or bytes.
  VALUE replacement = rb_str_dup(job->replacement);
  rb_enc_associate(replacement, utf8 ? rb_utf8_encoding() : rb_ascii8bit_encoding());
  rb_ary_store(box, kReplacement, replacement);
  regex_t* reg = RREGEXP_PTR(re);

  const VALUE subjects = rb_ary_entry(found, 0);
  for (long i = 0; i < RARRAY_LEN(subjects) && !job->done(); ++i) {
    const VALUE subject = rb_ary_entry(subjects, i);
    const VALUE text = rb_ary_entry(subject, 2);
    const VALUE view = rb_ary_entry(subject, utf8 ? 3 : 2);
    const auto* s = reinterpret_cast<const UChar*>(RSTRING_PTR(view));
    const long len = RSTRING_LEN(view);
    VALUE groups = Qnil;  // the text the groups are taken from, made at the first match
    long lineStart = 0;
    quint32 line = 1;
    long pos = 0;
    while (pos <= len && !job->done()) {
      const OnigPosition r = onig_search(reg, s, s + len, s + pos, s + len, &job->region, ONIG_OPTION_NONE);
      if (r == ONIG_MISMATCH) break;
      if (r < 0) {
        job->onigError = r;
        break;
      }
      const long a = long(job->region.beg[0]), b = long(job->region.end[0]);
      VALUE with = replacement;
      if (job->regex) {
        if (NIL_P(groups)) {
          groups = rb_str_dup(text);
          rb_enc_associate(groups, utf8 ? rb_utf8_encoding() : rb_ascii8bit_encoding());
          rb_ary_store(subject, 4, groups);  // kept while it is used
        }
        with = rb_reg_regsub(replacement, groups, &job->region, re);
      }
      addMatch(job, quint32(i), s, len, a, b, with, &lineStart, &line);
      RB_GC_GUARD(with);
      if (a != b) {
        pos = b;
      } else {
        if (a >= len) break;
        pos = nextChar(s, len, a, utf8);
      }
      rb_thread_check_ints();
    }
    if (!NIL_P(groups)) rb_ary_store(subject, 4, Qnil);
  }
  return Qnil;
}

}  // namespace

namespace GlobalReplace {

TStoreResult<TReplaceRows> Run(VALUE collection, const TSearchQuery& query, const QByteArray& replacement, VALUE texts,
                               const TEvalWatch& watch) {
  auto* job = new Job;
  job->collection = collection;
  job->text = rb_str_new(query.Text.constData(), query.Text.size());
  job->replacement = rb_str_new(replacement.constData(), replacement.size());
  job->texts = texts;
  job->regex = query.Regex;
  job->caseSensitive = query.CaseSensitive;
  onig_region_init(&job->region);
  VALUE box = rb_ary_new_from_args(4, ULL2NUM(reinterpret_cast<uintptr_t>(job)), Qnil, Qnil, Qnil);
  rb_ary_push(box, job->text);
  rb_ary_push(box, job->replacement);
  rb_ary_push(box, texts);

  const TRubyCall call = CallWatched(replaceBody, box, watch);
  RB_GC_GUARD(box);
  TStoreResult<TReplaceRows> result;
  if (auto failure = CollectionWalk::Failure(call, job->onigError, job->outOfMemory, "replace")) {
    result = std::move(*failure);
  } else {
    auto data = std::make_shared<TReplaceRows::Data>();
    const VALUE found = rb_ary_entry(box, kFound);
    data->Held = std::make_shared<TRubyHeld>(found);
    CollectionWalk::ReadFound(found, *data);
    data->Capped = job->capped;
    data->Rows = std::move(job->rows);
    data->Matches = std::move(job->matches);
    data->Replacements = QByteArray(job->replacements.data(), qsizetype(job->replacements.size()));
    result = TReplaceRows(std::move(data));
  }
  if (call.ended) {
    onig_region_free(&job->region, 0);
    delete job;
  }
  return result;
}

}  // namespace GlobalReplace
