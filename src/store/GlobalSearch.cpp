#include "store/GlobalSearch.h"

#include <QByteArrayView>

#include <cstring>
#include <new>
#include <vector>

#include <ruby/re.h>

#include "store/RubyCall.h"
#include "store/SearchRowsData.h"
#include "store/StoreCall.h"
#include "store/StoreProgram.h"

// The rows are those of matching every line on its own, the first match of a line.
// Where the plan allows it the whole text is searched at once and each hit checked on
// its line (see search.rb for when that gives the same rows).
//
// The search runs in a Ruby thread of its own (CallWatched), so a stop or the time
// limit can end it wherever it is: the functions below that run inside it hold no
// C++ objects with destructors on their stack and throw no C++ exception; what they
// work on lives in the job, on the heap.

namespace {

using Row = TSearchRows::TRow;
using UChar = unsigned char;

enum class Scan { Lines, Regexp, Literal };

struct Job {
  VALUE collection = Qnil;
  VALUE text = Qnil;
  bool regex = false;
  bool caseSensitive = false;

  regex_t* re = nullptr;
  Scan scan = Scan::Lines;
  regex_t* scanRe = nullptr;
  const char* literal = nullptr;
  long literalSize = 0;
  bool exact = false;  // the scan is the pattern itself: a match that ends inside its line is the line's
  bool back = false;   // a hit at a line start may stand for a match at the end of the line before
  OnigRegion region{}, scanRegion{};

  std::vector<Row> rows;
  OnigPosition onigError = 0;
  bool outOfMemory = false;

  bool done() const { return qsizetype(rows.size()) > TSearchRows::Cap || onigError != 0 || outOfMemory; }
};

// The box that keeps what the body made alive: [job, plan, [subjects, damaged]].
enum { kJob, kPlan, kFound };

void addRow(Job* job, quint32 script, quint32 line, long lineStart, long lineEnd, long start, long end) {
  try {
    job->rows.push_back({script, line, quint32(lineStart), quint32(lineEnd), quint32(start), quint32(end)});
  } catch (const std::bad_alloc&) {
    job->outOfMemory = true;
  }
}

// The line [start, stop) matched alone; true when it gave a row.
bool matchLine(Job* job, quint32 script, quint32 number, const UChar* s, long start, long stop) {
  const OnigPosition r =
      onig_search(job->re, s + start, s + stop, s + start, s + stop, &job->region, ONIG_OPTION_NONE);
  if (r == ONIG_MISMATCH) return false;
  if (r < 0) {
    job->onigError = r;
    return false;
  }
  addRow(job, script, number, start, stop, long(job->region.beg[0]), long(job->region.end[0]));
  return true;
}

long lineEndFrom(const UChar* s, long at, long len) {
  const void* nl = std::memchr(s + at, '\n', size_t(len - at));
  return nl ? long(static_cast<const UChar*>(nl) - s) + 1 : len;
}

void searchLines(Job* job, quint32 script, const UChar* s, long len) {
  quint32 number = 0;
  for (long start = 0; start < len && !job->done();) {
    const long stop = lineEndFrom(s, start, len);
    ++number;
    matchLine(job, script, number, s, start, stop);
    start = stop;
    rb_thread_check_ints();
  }
}

// Where the next candidate at or after pos starts, -1 when there is none; finish: the
// end of the scan's match.
long nextHit(Job* job, const UChar* s, long pos, long len, long* finish) {
  if (job->scan == Scan::Literal) {
    const qsizetype at = QByteArrayView(reinterpret_cast<const char*>(s) + pos, len - pos)
                             .indexOf(QByteArrayView(job->literal, job->literalSize));
    return at < 0 ? -1 : pos + long(at);
  }
  const OnigPosition r = onig_search(job->scanRe, s, s + len, s + pos, s + len, &job->scanRegion, ONIG_OPTION_NONE);
  if (r == ONIG_MISMATCH) return -1;
  if (r < 0) {
    job->onigError = r;
    return -1;
  }
  *finish = long(job->scanRegion.end[0]);
  return long(r);
}

void searchText(Job* job, quint32 script, const UChar* s, long len) {
  long pos = 0;        // start of the next line to look at
  quint32 number = 1;  // its line number
  while (pos < len && !job->done()) {
    rb_thread_check_ints();
    long finish = 0;
    long hit = nextHit(job, s, pos, len, &finish);
    if (hit < 0) break;
    // A hit at the start of a line may stand for a match at the very end of the line
    // before ($ and \B hold there for the line alone): that one goes first.
    if (job->back && hit > pos && s[hit - 1] == '\n') --hit;
    long start = pos;
    for (long at = pos; at < hit;) {
      const void* nl = std::memchr(s + at, '\n', size_t(hit - at));
      if (!nl) break;
      at = long(static_cast<const UChar*>(nl) - s) + 1;
      ++number;
      start = at;
    }
    const long stop = lineEndFrom(s, hit, len);
    if (job->exact && finish < stop)
      // Nothing in the pattern looks past the line and the match ends before its end:
      // the line on its own matches the same way.
      addRow(job, script, number, start, stop, hit - start, finish - start);
    else
      matchLine(job, script, number, s, start, stop);
    pos = stop;
    ++number;
  }
}

VALUE searchBody(VALUE box) {
  Job* job = reinterpret_cast<Job*>(NUM2ULL(rb_ary_entry(box, kJob)));
  const VALUE search = rb_const_get(StoreProgram::Module(), rb_intern("Search"));
  const VALUE plan = rb_funcall(search, rb_intern("plan"), 3, job->text, job->regex ? Qtrue : Qfalse,
                                job->caseSensitive ? Qtrue : Qfalse);
  rb_ary_store(box, kPlan, plan);
  const VALUE found = rb_funcall(job->collection, rb_intern("search_subjects"), 0);
  rb_ary_store(box, kFound, found);

  job->re = RREGEXP_PTR(rb_ary_entry(plan, 0));
  const VALUE scan = rb_ary_entry(plan, 1);
  if (RB_TYPE_P(scan, T_STRING)) {
    job->scan = Scan::Literal;
    job->literal = RSTRING_PTR(scan);
    job->literalSize = RSTRING_LEN(scan);
  } else if (RB_TYPE_P(scan, T_REGEXP)) {
    job->scan = Scan::Regexp;
    job->scanRe = RREGEXP_PTR(scan);
  }
  job->exact = RTEST(rb_ary_entry(plan, 2));
  job->back = RTEST(rb_ary_entry(plan, 3));

  const VALUE subjects = rb_ary_entry(found, 0);
  for (long i = 0; i < RARRAY_LEN(subjects) && !job->done(); ++i) {
    const VALUE text = rb_ary_entry(rb_ary_entry(subjects, i), 2);
    const auto* s = reinterpret_cast<const UChar*>(RSTRING_PTR(text));
    if (job->scan == Scan::Lines)
      searchLines(job, quint32(i), s, RSTRING_LEN(text));
    else
      searchText(job, quint32(i), s, RSTRING_LEN(text));
  }
  return Qnil;
}

QByteArrayView viewOf(VALUE str) { return QByteArrayView(RSTRING_PTR(str), RSTRING_LEN(str)); }
QByteArray bytesOf(VALUE str) { return QByteArray(RSTRING_PTR(str), RSTRING_LEN(str)); }

QByteArray onigMessage(OnigPosition code) {
  OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
  const int n = onig_error_code_to_str(text, code);
  return QByteArray(reinterpret_cast<const char*>(text), n);
}

void freeJob(Job* job) {
  onig_region_free(&job->region, 0);
  onig_region_free(&job->scanRegion, 0);
  delete job;
}

}  // namespace

namespace GlobalSearch {

TStoreResult<TSearchRows> Run(VALUE collection, const TSearchQuery& query, const TEvalWatch& watch) {
  auto* job = new Job;
  job->collection = collection;
  job->text = rb_str_new(query.Text.constData(), query.Text.size());
  job->regex = query.Regex;
  job->caseSensitive = query.CaseSensitive;
  onig_region_init(&job->region);
  onig_region_init(&job->scanRegion);
  VALUE box = rb_ary_new_from_args(3, ULL2NUM(reinterpret_cast<uintptr_t>(job)), Qnil, Qnil);
  rb_ary_push(box, job->text);

  const TRubyCall call = CallWatched(searchBody, box, watch);
  RB_GC_GUARD(box);
  TStoreResult<TSearchRows> result;
  if (call.stop != TEvalStop::None) {
    result = StoreCall::Failure(call.stop == TEvalStop::TimedOut ? EStoreFault::TimedOut : EStoreFault::Stopped,
                                call.message);
  } else if (call.state != 0) {
    result = NIL_P(call.error) ? StoreCall::Failure(EStoreFault::Failed, call.message)
                               : StoreCall::FailureOf(call.error);
  } else if (job->onigError) {
    result = StoreCall::Failure(EStoreFault::Failed, onigMessage(job->onigError));
  } else if (job->outOfMemory) {
    result = StoreCall::Failure(EStoreFault::Failed, "There was not enough memory for the rows of the search.");
  } else {
    auto data = std::make_shared<TSearchRows::Data>();
    const VALUE found = rb_ary_entry(box, kFound);
    data->Held = std::make_unique<TRubyHeld>(found);
    const VALUE subjects = rb_ary_entry(found, 0);
    data->Scripts.reserve(size_t(RARRAY_LEN(subjects)));
    for (long i = 0; i < RARRAY_LEN(subjects); ++i) {
      const VALUE s = rb_ary_entry(subjects, i);
      data->Scripts.push_back({viewOf(rb_ary_entry(s, 0)), viewOf(rb_ary_entry(s, 1)), viewOf(rb_ary_entry(s, 2))});
    }
    const VALUE damaged = rb_ary_entry(found, 1);
    for (long i = 0; i < RARRAY_LEN(damaged); ++i) {
      const VALUE d = rb_ary_entry(damaged, i);
      data->Damaged.append({bytesOf(rb_ary_entry(d, 0)), bytesOf(rb_ary_entry(d, 1)), bytesOf(rb_ary_entry(d, 2))});
    }
    // One row past the cap tells that there were more.
    data->Capped = qsizetype(job->rows.size()) > TSearchRows::Cap;
    if (data->Capped) job->rows.resize(size_t(TSearchRows::Cap));
    data->Rows = std::move(job->rows);
    result = TSearchRows(std::move(data));
  }
  // A body that would not end may still write to its job.
  if (call.ended) freeJob(job);
  return result;
}

}  // namespace GlobalSearch
