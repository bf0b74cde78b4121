#include "store/GlobalSearch.h"

#include <ruby/re.h>

#include <QByteArrayView>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "store/CollectionWalk.h"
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

// How one Regexp is looked for (see search.rb's plan).
struct Plan {
  regex_t* re = nullptr;
  Scan scan = Scan::Lines;
  regex_t* scanRe = nullptr;
  const char* literal = nullptr;
  long literalSize = 0;
  bool exact = false;  // the scan is the pattern itself: a match that ends inside its line is the line's
  bool back = false;   // a hit at a line start may stand for a match at the end of the line before
  OnigRegion region{}, scanRegion{};
};

struct Job {
  VALUE collection = Qnil;
  VALUE text = Qnil;
  bool regex = false;
  bool caseSensitive = false;

  Plan wide;  // the query's Regexp
  // For a pattern of ASCII letters that folds case as Unicode does, the same pattern
  // on bytes: on a line of ASCII alone it matches as the other does, and far sooner.
  bool hasAscii = false;
  Plan ascii;
  bool utf8 = false;  // the texts are read as UTF-8 (their views)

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
bool matchLine(Job* job, Plan& plan, quint32 script, quint32 number, const UChar* s, long start, long stop) {
  const OnigPosition r = onig_search(plan.re, s + start, s + stop, s + start, s + stop, &plan.region, ONIG_OPTION_NONE);
  if (r == ONIG_MISMATCH) return false;
  if (r < 0) {
    job->onigError = r;
    return false;
  }
  addRow(job, script, number, start, stop, long(plan.region.beg[0]), long(plan.region.end[0]));
  return true;
}

long lineEndFrom(const UChar* s, long at, long len) {
  const void* nl = std::memchr(s + at, '\n', size_t(len - at));
  return nl ? long(static_cast<const UChar*>(nl) - s) + 1 : len;
}

// The start of the line that holds at, and the count of line feeds in [from, at)
// added to number.
long lineStartBefore(const UChar* s, long from, long at, quint32* number) {
  long start = from;
  for (long p = from; p < at;) {
    const void* nl = std::memchr(s + p, '\n', size_t(at - p));
    if (!nl) break;
    p = long(static_cast<const UChar*>(nl) - s) + 1;
    ++*number;
    start = p;
  }
  return start;
}

// The first byte at or after from that is no ASCII; len when there is none.
long nextWide(const UChar* s, long from, long len) {
  long i = from;
  for (; i < len && (i & 7); ++i)
    if (s[i] & 0x80) return i;
  for (; i + 8 <= len; i += 8) {
    quint64 word;
    std::memcpy(&word, s + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  for (; i < len; ++i)
    if (s[i] & 0x80) return i;
  return len;
}

void searchLines(Job* job, quint32 script, const UChar* s, long len) {
  quint32 number = 0;
  for (long start = 0; start < len && !job->done();) {
    const long stop = lineEndFrom(s, start, len);
    ++number;
    matchLine(job, job->wide, script, number, s, start, stop);
    start = stop;
    rb_thread_check_ints();
  }
}

// Where the plan's next candidate at or after pos starts, -1 when there is none;
// finish: the end of the scan's match.
long nextHit(Job* job, Plan& plan, const UChar* s, long pos, long len, long* finish) {
  if (plan.scan == Scan::Literal) {
    const qsizetype at = QByteArrayView(reinterpret_cast<const char*>(s) + pos, len - pos)
                             .indexOf(QByteArrayView(plan.literal, plan.literalSize));
    return at < 0 ? -1 : pos + long(at);
  }
  const OnigPosition r = onig_search(plan.scanRe, s, s + len, s + pos, s + len, &plan.scanRegion, ONIG_OPTION_NONE);
  if (r == ONIG_MISMATCH) return -1;
  if (r < 0) {
    job->onigError = r;
    return -1;
  }
  *finish = long(plan.scanRegion.end[0]);
  return long(r);
}

// The whole text searched with a plan's scan, each hit checked on its line. With
// mixed, lines that hold a byte beyond ASCII are matched alone with the query's own
// Regexp, and the plan (the ASCII one) finds the candidates among the others.
void searchText(Job* job, Plan& plan, bool mixed, quint32 script, const UChar* s, long len) {
  constexpr long kNone = std::numeric_limits<long>::max();
  long pos = 0;        // start of the next line to look at
  quint32 number = 1;  // its line number
  // The plan's next candidate (kNone: there is none), and the next byte beyond ASCII
  // (len: none), each found from a place at or before pos.
  long hit = -1, finish = 0;
  long wide = mixed ? -1 : len;
  while (pos < len && !job->done()) {
    rb_thread_check_ints();
    if (hit < pos) {
      hit = nextHit(job, plan, s, pos, len, &finish);
      if (job->onigError) return;
      if (hit < 0) hit = kNone;
    }
    if (wide < pos) wide = nextWide(s, pos, len);
    long at = hit;
    // A hit at the start of a line may stand for a match at the very end of the line
    // before ($ and \B hold there for the line alone): that one goes first.
    if (at != kNone && plan.back && at > pos && s[at - 1] == '\n') --at;
    if (wide < len && (at == kNone || wide < lineEndFrom(s, at, len))) {
      // A line beyond ASCII comes first, or is the hit's own.
      const long start = lineStartBefore(s, pos, wide, &number);
      const long stop = lineEndFrom(s, wide, len);
      matchLine(job, job->wide, script, number, s, start, stop);
      pos = stop;
      ++number;
      continue;
    }
    if (at == kNone) break;
    const long start = lineStartBefore(s, pos, at, &number);
    const long stop = lineEndFrom(s, at, len);
    if (plan.exact && finish < stop)
      // Nothing in the pattern looks past the line and the match ends before its end:
      // the line on its own matches the same way.
      addRow(job, script, number, start, stop, at - start, finish - start);
    else
      matchLine(job, plan, script, number, s, start, stop);
    pos = stop;
    ++number;
  }
}

void takePlan(Plan* plan, VALUE p) {
  plan->re = RREGEXP_PTR(rb_ary_entry(p, 0));
  const VALUE scan = rb_ary_entry(p, 1);
  if (RB_TYPE_P(scan, T_STRING)) {
    plan->scan = Scan::Literal;
    plan->literal = RSTRING_PTR(scan);
    plan->literalSize = RSTRING_LEN(scan);
  } else if (RB_TYPE_P(scan, T_REGEXP)) {
    plan->scan = Scan::Regexp;
    plan->scanRe = RREGEXP_PTR(scan);
  }
  plan->exact = RTEST(rb_ary_entry(p, 2));
  plan->back = RTEST(rb_ary_entry(p, 3));
}

VALUE searchBody(VALUE box) {
  Job* job = reinterpret_cast<Job*>(NUM2ULL(rb_ary_entry(box, kJob)));
  const VALUE search = rb_const_get(StoreProgram::Module(), rb_intern("Search"));
  const VALUE plan = rb_funcall(search, rb_intern("plan"), 3, job->text, job->regex ? Qtrue : Qfalse,
                                job->caseSensitive ? Qtrue : Qfalse);
  rb_ary_store(box, kPlan, plan);
  const VALUE found = rb_funcall(job->collection, rb_intern("search_subjects"), 0);
  rb_ary_store(box, kFound, found);

  takePlan(&job->wide, plan);
  // UTF-8 patterns read each text's view (its bytes that are no UTF-8 made SUB).
  job->utf8 = RTEST(rb_ary_entry(plan, 4));
  const VALUE ascii = rb_ary_entry(plan, 5);
  job->hasAscii = RB_TYPE_P(ascii, T_ARRAY);
  if (job->hasAscii) takePlan(&job->ascii, ascii);
  const long read = job->utf8 ? 3 : 2;

  const VALUE subjects = rb_ary_entry(found, 0);
  for (long i = 0; i < RARRAY_LEN(subjects) && !job->done(); ++i) {
    const VALUE text = rb_ary_entry(rb_ary_entry(subjects, i), read);
    const auto* s = reinterpret_cast<const UChar*>(RSTRING_PTR(text));
    const long len = RSTRING_LEN(text);
    if (job->hasAscii && job->ascii.scan != Scan::Lines)
      searchText(job, job->ascii, true, quint32(i), s, len);
    else if (job->wide.scan == Scan::Lines)
      searchLines(job, quint32(i), s, len);
    else
      searchText(job, job->wide, false, quint32(i), s, len);
  }
  return Qnil;
}

void freeJob(Job* job) {
  for (Plan* p : {&job->wide, &job->ascii}) {
    onig_region_free(&p->region, 0);
    onig_region_free(&p->scanRegion, 0);
  }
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
  for (Plan* p : {&job->wide, &job->ascii}) {
    onig_region_init(&p->region);
    onig_region_init(&p->scanRegion);
  }
  VALUE box = rb_ary_new_from_args(3, ULL2NUM(reinterpret_cast<uintptr_t>(job)), Qnil, Qnil);
  rb_ary_push(box, job->text);

  const TRubyCall call = CallWatched(searchBody, box, watch);
  RB_GC_GUARD(box);
  TStoreResult<TSearchRows> result;
  if (auto failure = CollectionWalk::Failure(call, job->onigError, job->outOfMemory, "search")) {
    result = std::move(*failure);
  } else {
    auto data = std::make_shared<TSearchRows::Data>();
    const VALUE found = rb_ary_entry(box, kFound);
    data->Held = std::make_unique<TRubyHeld>(found);
    CollectionWalk::ReadFound(found, *data);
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
