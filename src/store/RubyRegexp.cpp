#include "store/RubyRegexp.h"

#include <ruby.h>
#include <ruby/encoding.h>
#include <ruby/re.h>

#include "store/RubyCall.h"
#include "store/RubyWrapper.h"

// The functions below that run inside Ruby may be left by a Ruby non-local exit
// (an error, or the kill that stops a search), so they hold no C++ objects with
// destructors and throw no C++ exception: what they work on lives in plain structs.

namespace {

constexpr int kFixedEncoding = 16;  // Regexp::FIXEDENCODING: UTF-8 also for an ASCII pattern
constexpr unsigned char kSubstitute = 0x1A;

// A Ruby value kept alive while C++ holds it.
struct Held {
  explicit Held(VALUE v) : value(v) { rb_gc_register_address(&value); }
  ~Held() { rb_gc_unregister_address(&value); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  VALUE value;
};

struct WordTable {
  bool on = false;
  bool ascii[128] = {};
  bool at(const unsigned char* s, long n, long i) const {
    if (i < 0 || i >= n) return false;
    return s[i] >= 0x80 || ascii[s[i]];
  }
  // A match whose edges are no word's inside: before its start there is no word
  // character or it does not begin with one, and the same at its end.
  bool edges(const unsigned char* s, long n, long a, long b) const {
    if (!on) return true;
    return (!at(s, n, a - 1) || !at(s, n, a)) && (!at(s, n, b) || !at(s, n, b - 1));
  }
};

// The text is valid UTF-8 (see scrub), so characters are found by their lead bytes.
long nextChar(const unsigned char* s, long n, long i) {
  ++i;
  while (i < n && (s[i] & 0xC0) == 0x80) ++i;
  return i;
}
long previousChar(const unsigned char* s, long i) {
  --i;
  while (i > 0 && (s[i] & 0xC0) == 0x80) --i;
  return i;
}

struct Job {
  VALUE re = Qnil, str = Qnil, replacement = Qnil;
  long from = 0, end = 0;
  bool backward = false;
  bool literal = false;
  WordTable words;
  OnigRegion region{};
  long found = -1;
  OnigPosition onigError = 0;
};

Job* jobOf(VALUE arg) { return reinterpret_cast<Job*>(NUM2ULL(rb_ary_entry(arg, 0))); }

// What a search body needs alive: the job's address and its Ruby values.
VALUE jobArg(Job* job) {
  return rb_ary_new_from_args(4, ULL2NUM(reinterpret_cast<uintptr_t>(job)), job->re, job->str, job->replacement);
}

VALUE onigErrorText(OnigPosition code) {
  OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
  const int n = onig_error_code_to_str(text, code);
  return rb_str_new(reinterpret_cast<const char*>(text), n);
}

VALUE findBody(VALUE arg) {
  Job* job = jobOf(arg);
  regex_t* reg = rb_reg_prepare_re(job->re, job->str);
  const auto* s = reinterpret_cast<const unsigned char*>(RSTRING_PTR(job->str));
  const long n = RSTRING_LEN(job->str);
  const long end = job->end;
  long pos = job->from;
  for (;;) {
    const OnigPosition r =
        onig_search(reg, s, s + end, s + pos, job->backward ? s : s + end, &job->region, ONIG_OPTION_NONE);
    if (r == ONIG_MISMATCH) return Qnil;
    if (r < 0) {
      job->onigError = r;
      return Qnil;
    }
    const long a = long(job->region.beg[0]), b = long(job->region.end[0]);
    if (job->words.edges(s, n, a, b)) {
      job->found = a;
      return Qnil;
    }
    // Inside a word: on from the next character.
    if (job->backward ? a <= 0 : a >= end) return Qnil;
    pos = job->backward ? previousChar(s, a) : nextChar(s, end, a);
  }
}

// Flat [start, end, replacement, ...], as gsub goes: after an empty match one
// character further, after another right at its end.
VALUE replaceAllBody(VALUE arg) {
  Job* job = jobOf(arg);
  regex_t* reg = rb_reg_prepare_re(job->re, job->str);
  const auto* s = reinterpret_cast<const unsigned char*>(RSTRING_PTR(job->str));
  const long n = RSTRING_LEN(job->str);
  const long end = job->end;
  VALUE out = rb_ary_new();
  long pos = job->from;
  while (pos <= end) {
    const OnigPosition r = onig_search(reg, s, s + end, s + pos, s + end, &job->region, ONIG_OPTION_NONE);
    if (r == ONIG_MISMATCH) break;
    if (r < 0) {
      job->onigError = r;
      break;
    }
    const long a = long(job->region.beg[0]), b = long(job->region.end[0]);
    if (job->words.edges(s, n, a, b)) {
      rb_ary_push(out, LONG2NUM(a));
      rb_ary_push(out, LONG2NUM(b));
      rb_ary_push(out,
                  job->literal ? job->replacement : rb_reg_regsub(job->replacement, job->str, &job->region, job->re));
      if (a != b) {
        pos = b;
        continue;
      }
    }
    if (a >= end) break;
    pos = nextChar(s, end, a);
  }
  return out;
}

// Each byte of a sequence that is no UTF-8 becomes SUB, in place.
VALUE scrubBody(VALUE str) {
  if (rb_enc_str_coderange(str) != ENC_CODERANGE_BROKEN) return str;
  rb_str_modify(str);
  char* p = RSTRING_PTR(str);
  char* const e = p + RSTRING_LEN(str);
  rb_encoding* utf8 = rb_utf8_encoding();
  while (p < e) {
    const int len = rb_enc_precise_mbclen(p, e, utf8);
    if (MBCLEN_CHARFOUND_P(len)) {
      p += MBCLEN_CHARFOUND_LEN(len);
    } else {
      *p++ = char(kSubstitute);
    }
  }
  ENC_CODERANGE_CLEAR(str);
  return str;
}

VALUE newTextBody(VALUE pair) {  // [address of the bytes, size]
  const char* data = reinterpret_cast<const char*>(NUM2ULL(rb_ary_entry(pair, 0)));
  VALUE str = rb_enc_str_new(data, NUM2LONG(rb_ary_entry(pair, 1)), rb_utf8_encoding());
  scrubBody(str);
  return rb_obj_freeze(str);
}

VALUE compileBody(VALUE args) {  // [pattern, options, literal]
  VALUE source = rb_ary_entry(args, 0);
  // Quoted, an ASCII text comes back as US-ASCII, which would fix the pattern to it.
  if (RTEST(rb_ary_entry(args, 2))) source = rb_enc_associate(rb_reg_quote(source), rb_utf8_encoding());
  return rb_reg_new_str(source, NUM2INT(rb_ary_entry(args, 1)));
}

struct ExpandArgs {
  VALUE replacement, str, re;
  OnigRegion* region;
};
VALUE expandBody(VALUE arg) {
  auto* e = reinterpret_cast<ExpandArgs*>(NUM2ULL(arg));
  return rb_reg_regsub(e->replacement, e->str, e->region, e->re);
}

QByteArray bytesOf(VALUE str) { return QByteArray(RSTRING_PTR(str), RSTRING_LEN(str)); }

VALUE utf8String(const QByteArray& bytes) {
  return rb_enc_str_new(bytes.constData(), bytes.size(), rb_utf8_encoding());
}

}  // namespace

struct TRubyText::Slot : Held {
  using Held::Held;
};
struct TRubyRegexp::Slot : Held {
  using Held::Held;
};

TRubyText::TRubyText(const char* data, qsizetype size) {
  RubyWrapper::Start();
  VALUE pair = rb_ary_new_from_args(2, ULL2NUM(reinterpret_cast<uintptr_t>(data)), LONG2NUM(long(size)));
  int state = 0;
  const VALUE str = RubyProtect(newTextBody, pair, &state);
  if (state) {
    rb_set_errinfo(Qnil);  // no memory for it: a null text, which finds nothing
    return;
  }
  m_slot = std::make_shared<Slot>(str);
  m_size = size;
}

TRubyRegexp::TRubyRegexp(const QByteArray& pattern, const Options& options) : m_options(options) {
  RubyWrapper::Start();
  const int flags = kFixedEncoding | (options.IgnoreCase ? ONIG_OPTION_IGNORECASE : 0);
  VALUE args = rb_ary_new_from_args(3, utf8String(pattern), INT2FIX(flags), options.Literal ? Qtrue : Qfalse);
  // The engine's warnings about a pattern (a class with a range twice, ...) would
  // land in the output of the next script run.
  const VALUE verbose = rb_gv_get("$VERBOSE");
  rb_gv_set("$VERBOSE", Qnil);
  int state = 0;
  const VALUE re = RubyProtect(compileBody, args, &state);
  rb_gv_set("$VERBOSE", verbose);
  RB_GC_GUARD(args);
  if (state) {
    const VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    m_error = RubyErrorText(error);
    m_status = Status::Invalid;
    return;
  }
  m_slot = std::make_shared<Slot>(re);
  m_status = Status::Ok;
}

namespace {
// Runs a search job under the watch; the job is given up (not freed) when its body
// would not end, since that may still write to it.
template <typename Done>
TRubyRegexp::Status runJob(Job* job, VALUE (*body)(VALUE), const TEvalWatch& watch, QByteArray* error, Done done) {
  VALUE arg = jobArg(job);
  const TRubyCall call = CallWatched(body, arg, watch);
  RB_GC_GUARD(arg);
  TRubyRegexp::Status status = TRubyRegexp::Status::Ok;
  if (call.stop != TEvalStop::None) {
    *error = call.message;
    status = call.stop == TEvalStop::TimedOut ? TRubyRegexp::Status::TimedOut : TRubyRegexp::Status::Stopped;
  } else if (call.state != 0) {
    *error = NIL_P(call.error) ? call.message : RubyErrorText(call.error);
    status = TRubyRegexp::Status::Failed;
  } else if (job->onigError) {
    *error = bytesOf(onigErrorText(job->onigError));
    status = TRubyRegexp::Status::Failed;
  } else {
    done(call.value);
  }
  if (!call.ended) return status;
  onig_region_free(&job->region, 0);
  delete job;
  return status;
}

Job* newJob(VALUE re, VALUE str, const TRubyRegexp::Options& options) {
  auto* job = new Job;
  job->re = re;
  job->str = str;
  job->literal = options.Literal;
  job->words.on = !options.WordChars.isEmpty();
  for (const char c : options.WordChars)
    if (uchar(c) < 128) job->words.ascii[uchar(c)] = true;
  onig_region_init(&job->region);
  return job;
}
}  // namespace

TRegexpMatch TRubyRegexp::Find(const TRubyText& text, qsizetype from, bool backward, qsizetype end) {
  TRegexpMatch match;
  m_error.clear();
  if (!m_slot || text.IsNull()) {
    m_status = m_slot ? Status::Ok : Status::Invalid;
    return match;
  }
  const qsizetype n = text.Size();
  if (end < 0 || end > n) end = n;
  if (from < 0) from = 0;
  if (from > end) {
    if (!backward) {
      m_status = Status::Ok;
      return match;
    }
    from = end;
  }
  // A search starts at a character's first byte.
  const auto* s = reinterpret_cast<const unsigned char*>(RSTRING_PTR(text.m_slot->value));
  if (backward)
    while (from > 0 && from < n && (s[from] & 0xC0) == 0x80) --from;
  else
    while (from < end && (s[from] & 0xC0) == 0x80) ++from;
  Job* job = newJob(m_slot->value, text.m_slot->value, m_options);
  job->from = long(from);
  job->end = long(end);
  job->backward = backward;
  m_status = runJob(job, findBody, Watch, &m_error, [&](VALUE) {
    if (job->found < 0) return;
    match.Start = job->region.beg[0];
    match.End = job->region.end[0];
    for (int i = 0; i < job->region.num_regs; ++i) match.Groups << job->region.beg[i] << job->region.end[i];
  });
  return match;
}

QList<TRubyRegexp::Replacement> TRubyRegexp::ReplaceAll(const TRubyText& text, qsizetype from, qsizetype end,
                                                        const QByteArray& replacement) {
  QList<Replacement> out;
  m_error.clear();
  if (!m_slot || text.IsNull()) {
    m_status = m_slot ? Status::Ok : Status::Invalid;
    return out;
  }
  const qsizetype n = text.Size();
  if (end < 0 || end > n) end = n;
  if (from < 0) from = 0;
  if (from > end) {
    m_status = Status::Ok;
    return out;
  }
  Job* job = newJob(m_slot->value, text.m_slot->value, m_options);
  job->replacement = utf8String(replacement);
  job->from = long(from);
  job->end = long(end);
  m_status = runJob(job, replaceAllBody, Watch, &m_error, [&](VALUE flat) {
    const long count = RARRAY_LEN(flat) / 3;
    out.reserve(count);
    for (long i = 0; i < count; ++i)
      out.append({NUM2LONG(rb_ary_entry(flat, 3 * i)), NUM2LONG(rb_ary_entry(flat, 3 * i + 1)),
                  bytesOf(rb_ary_entry(flat, 3 * i + 2))});
  });
  return out;
}

QByteArray TRubyRegexp::Expand(const QByteArray& replacement, const TRubyText& text, const TRegexpMatch& match) {
  m_error.clear();
  m_status = Status::Ok;
  if (m_options.Literal || !m_slot || text.IsNull() || !match.Found()) return replacement;
  OnigRegion region;
  onig_region_init(&region);
  const int groups = int(match.Groups.size() / 2);
  onig_region_resize(&region, groups);
  for (int i = 0; i < groups; ++i) {
    region.beg[i] = match.Groups[2 * i];
    region.end[i] = match.Groups[2 * i + 1];
  }
  ExpandArgs args{utf8String(replacement), text.m_slot->value, m_slot->value, &region};
  int state = 0;
  const VALUE expanded = RubyProtect(expandBody, ULL2NUM(reinterpret_cast<uintptr_t>(&args)), &state);
  RB_GC_GUARD(args.replacement);
  onig_region_free(&region, 0);
  if (state) {
    const VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    m_error = RubyErrorText(error);
    m_status = Status::Failed;
    return {};
  }
  return bytesOf(expanded);
}
