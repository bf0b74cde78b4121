#include "store/RubyEval.h"

#include <ruby.h>
#include <ruby/encoding.h>

#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "store/RubyCall.h"
#include "store/RubyWrapper.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#ifdef _WIN32
#include <io.h>
#define scrivel_isatty _isatty
#define scrivel_fileno _fileno
#else
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#define scrivel_isatty isatty
#define scrivel_fileno fileno
#endif

// Everything in here runs on the window thread only (see RubyWrapper.h).

namespace {

VALUE g_streamObject = Qnil;  // also the "started" flag
VALUE g_evalMethod = Qnil;    // eval bound to the top-level object, taken at start-up
VALUE g_threadJoin = Qnil;    // Thread#join, taken at start-up
VALUE g_abandoned = Qnil;     // what threads that would not stop still use
QByteArray g_output;
std::function<void(const QByteArray&)> g_listener;
bool g_listenerPending = false;  // written to by another Ruby thread since the last call

// A window program has no usable standard input; reading a terminal would block
// the window for good, so input only comes from a file or pipe.
bool stdinReadable() { return !scrivel_isatty(scrivel_fileno(stdin)); }

// The standard-stream functions. These run inside Ruby and may be left by a Ruby
// non-local exit, so they hold no C++ objects with destructors across Ruby calls,
// and no C++ exception may leave them: unwinding through the interpreter's frames
// would break it. A failing listener only misses that write.
VALUE streamWrite(VALUE, VALUE arg) {
  VALUE str = RB_TYPE_P(arg, T_STRING) ? arg : rb_obj_as_string(arg);
  long len = RSTRING_LEN(str);
  if (len > 0) {
    try {
      g_output.append(RSTRING_PTR(str), len);
      // The listener is the window's: it hears only on the thread that started
      // the interpreter, and of other threads' output afterwards (callListener).
      if (g_listener && rb_thread_current() == rb_thread_main())
        g_listener(g_output);
      else if (g_listener)
        g_listenerPending = true;
    } catch (...) {
    }
  }
  return LONG2NUM(len);
}

VALUE streamGets(VALUE) {
  char buf[4096];
  VALUE result = Qnil;
  if (stdinReadable() && std::fgets(buf, sizeof buf, stdin)) {
    size_t n = std::strlen(buf);
    if (n > 0 && buf[0] == 4) n = 0;  // Ctrl+D reads as end of input
    if (n > 0) {
      if (buf[n - 1] != '\n' && n < sizeof buf - 1) buf[n++] = '\n';
      result = rb_str_new(buf, static_cast<long>(n));
    }
  }
  rb_lastline_set(result);
  return result;
}

VALUE streamGetc(VALUE) {
  if (!stdinReadable()) return Qnil;
  int c = std::fgetc(stdin);
  return (c == EOF || c == 0) ? Qnil : INT2FIX(c);
}

// 3.1's printing and error paths also ask the stream these.
VALUE streamSelf(VALUE self) { return self; }
VALUE streamTrue(VALUE) { return Qtrue; }
VALUE streamFalse(VALUE) { return Qfalse; }
VALUE streamNil(VALUE) { return Qnil; }
VALUE streamSetSync(VALUE, VALUE v) { return v; }

// The environment must neither run code inside the editor nor steer the
// interpreter: RUBYOPT and RUBYLIB (RUBYLIB_PREFIX on Windows) would load code, the
// RUBY_* settings tune its heap and stacks (RUBY_GC_HEAP_INIT_SLOTS=1 makes 3.1
// abort while it starts). Every such variable is hidden from it while it starts,
// which is when it reads them, and then given back to the process.
class HiddenVariables {
 public:
  HiddenVariables() {
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    for (const QString& name : names) {
      if (!name.startsWith(QLatin1String("RUBY"), Qt::CaseInsensitive)) continue;
      const QByteArray key = name.toLocal8Bit();
      m_saved.append({key, qgetenv(key.constData())});
      qunsetenv(key.constData());
    }
  }
  ~HiddenVariables() {
    for (const auto& [name, value] : m_saved) qputenv(name.constData(), value);
  }

 private:
  QList<std::pair<QByteArray, QByteArray>> m_saved;
};

#ifndef _WIN32
// While it starts, the interpreter puts its own handlers on the signals below
// wherever the host left the default: from then on such a signal is an exception
// raised in whatever evaluation runs next, so a save that finished reports that
// it failed, and one that arrives while the interpreter starts leaves it half
// made. The host keeps these signals: they wait while the interpreter starts, its
// handlers give way to the host's own (or the default) again, and only then does
// a signal that came meanwhile arrive, as the host would have it.
class HostSignals {
 public:
  HostSignals() {
    sigset_t all;
    sigemptyset(&all);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], nullptr, &m_actions[i]);
      sigaddset(&all, kSignals[i]);
    }
    pthread_sigmask(SIG_BLOCK, &all, &m_mask);
  }
  ~HostSignals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &m_actions[i], nullptr);
    pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
  }
  HostSignals(const HostSignals&) = delete;
  HostSignals& operator=(const HostSignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2};
  struct sigaction m_actions[std::size(kSignals)]{};
  sigset_t m_mask{};
};
#else
struct HostSignals {};
#endif

// The load path is built as the site folders, the vendor folders, then the
// interpreter's own library folder and its architecture folder (where the zlib
// extension is). Only those two stay, so no file elsewhere can stand in for a
// library (a zlib.rb in a site folder would win over the extension).
void keepOwnLibraryFolders() {
  VALUE path = rb_gv_get("$LOAD_PATH");
  long n = RARRAY_LEN(path);
  if (n > 2) rb_funcall(path, rb_intern("shift"), 1, LONG2NUM(n - 2));
}

void startInterpreter() {
  const HostSignals keep;
  const HiddenVariables hidden;
  ruby_init();
  // ruby_init leaves the Ruby-defined half of the core (String#unpack, Kernel#warn,
  // ...) undefined; the option processing of the ruby program loads it. It also
  // initialises the load path, where require "zlib" finds the extension.
  static char arg0[] = "ruby", arg1[] = "--disable-gems", arg2[] = "--disable-rubyopt", arg3[] = "-e", arg4[] = "";
  static char* argv[] = {arg0, arg1, arg2, arg3, arg4, nullptr};
  ruby_options(5, argv);
  keepOwnLibraryFolders();
  ruby_script("ruby");

  VALUE klass = rb_class_new(rb_cIO);
  rb_define_module_function(klass, "write", RUBY_METHOD_FUNC(streamWrite), 1);
  rb_define_module_function(klass, "gets", RUBY_METHOD_FUNC(streamGets), 0);
  rb_define_module_function(klass, "getc", RUBY_METHOD_FUNC(streamGetc), 0);
  rb_define_method(klass, "flush", RUBY_METHOD_FUNC(streamSelf), 0);
  rb_define_method(klass, "fsync", RUBY_METHOD_FUNC(streamFalse), 0);
  rb_define_method(klass, "sync", RUBY_METHOD_FUNC(streamTrue), 0);
  rb_define_method(klass, "sync=", RUBY_METHOD_FUNC(streamSetSync), 1);
  rb_define_method(klass, "tty?", RUBY_METHOD_FUNC(streamFalse), 0);
  rb_define_method(klass, "isatty", RUBY_METHOD_FUNC(streamFalse), 0);
  rb_define_method(klass, "fileno", RUBY_METHOD_FUNC(streamNil), 0);

  // An object that wraps no data and no file (not a T_FILE, so the interpreter's
  // fast paths for real files leave it alone). Its empty mark slot is where an IO
  // keeps its file, so IO methods the class does not answer raise "uninitialized
  // stream" instead of touching a file.
  rb_global_variable(&g_streamObject);
  g_streamObject = rb_data_object_wrap(klass, nullptr, nullptr, nullptr);
  rb_stdin = g_streamObject;
  rb_stdout = g_streamObject;
  rb_stderr = g_streamObject;

  // Evaluations call Kernel.eval through a method object taken now, so a script
  // that defines its own eval (or removes it) cannot cut the program off.
  rb_global_variable(&g_evalMethod);
  g_evalMethod = rb_obj_method(rb_eval_string("self"), ID2SYM(rb_intern("eval")));
  rb_global_variable(&g_threadJoin);
  g_threadJoin = rb_funcall(rb_cThread, rb_intern("instance_method"), 1, ID2SYM(rb_intern("join")));
  rb_global_variable(&g_abandoned);
  g_abandoned = rb_ary_new();
}

void callListener() {
  if (!g_listenerPending) return;
  g_listenerPending = false;
  try {
    if (g_listener) g_listener(g_output);
  } catch (...) {
  }
}

// rb_protect: a Ruby error comes back by a long jump over the frames in between,
// which then never clear the guard zones AddressSanitizer keeps around their
// locals; those are cleared here, so later frames on that stack are not taken
// for overflows.
VALUE protect(VALUE (*body)(VALUE), VALUE arg, int* state) {
  VALUE result = rb_protect(body, arg, state);
#if defined(__SANITIZE_ADDRESS__)
  if (*state) __asan_handle_no_return();
#endif
  return result;
}

struct EvalArgs {
  const char* data;
  long size;
  const QByteArray* label;
};

VALUE labelValue(const QByteArray& label) { return rb_str_new(label.constData(), label.size()); }

VALUE evalBody(VALUE argp) {
  auto* args = reinterpret_cast<EvalArgs*>(argp);
  // Source text is bytes: evaluate it as binary so every literal keeps its bytes.
  VALUE src = rb_str_new(args->data, args->size);
  VALUE argv[4] = {src, Qnil, labelValue(*args->label), INT2FIX(1)};
  return rb_method_call(4, argv, g_evalMethod);
}

// The message as 1.8 gave it: syntax errors keep the interpreter's own text, every
// other error gets its location (the first backtrace entry) in front.
VALUE errorText(VALUE err) {
  if (NIL_P(err)) return rb_str_new(nullptr, 0);
  if (RB_TYPE_P(err, T_STRING)) return err;
  VALUE msg = rb_obj_as_string(err);
  if (rb_obj_is_kind_of(err, rb_eException) && !rb_obj_is_kind_of(err, rb_eSyntaxError)) {
    VALUE bt = rb_funcall(err, rb_intern("backtrace"), 0);
    if (RB_TYPE_P(bt, T_ARRAY) && RARRAY_LEN(bt) > 0) {
      VALUE where = rb_obj_as_string(rb_ary_entry(bt, 0));
      VALUE full = rb_str_dup(where);
      rb_str_cat_cstr(full, ": ");
      rb_str_append(full, rb_str_dup(msg));
      return full;
    }
  }
  return msg;
}

VALUE errorTextBody(VALUE err) { return errorText(err); }

// --- Evaluations that can be stopped -------------------------------------------
// The text runs in a Ruby thread of its own while the calling thread joins it in
// slices of 50 ms, asking the clock and keepGoing in between (joining gives up the
// interpreter lock, so the evaluation goes on meanwhile; the calling thread gets it
// back when the evaluation's thread next yields, at most one time slice of the
// interpreter, 100 ms, later). To stop, the thread is killed: a kill is no
// exception, so no rescue (not even of Exception) can catch it, only ensure code
// runs; loops, the regexp matcher and sleeping all notice it. The kill is repeated
// for a while in case an ensure clause loops as well. A thread that lives on even
// then (it blocks interrupts, or its ensure code starts over forever) is left
// running and the evaluation says so; what it uses stays referenced.
// The text is evaluated in a fresh binding of the top level, so it defines what a
// plain evaluation would (methods, classes, globals) and its locals go with it.

constexpr double kSliceSeconds = 0.05;
constexpr int kKillGraceMs = 1000;

// The box: [the body's address, its argument], and when the call is over also its
// status, its value and its error.
enum { kBoxBody, kBoxArg, kBoxState, kBoxValue, kBoxError, kBoxDone };

VALUE callBody(VALUE box) {
  auto body = reinterpret_cast<VALUE (*)(VALUE)>(NUM2ULL(rb_ary_entry(box, kBoxBody)));
  return body(rb_ary_entry(box, kBoxArg));
}

VALUE watchedThread(void* p) {
  VALUE box = reinterpret_cast<VALUE>(p);
  int state = 0;
  // Also catches the kill, so the thread ends here either way.
  VALUE value = protect(callBody, box, &state);
  VALUE err = state ? rb_errinfo() : Qnil;
  rb_set_errinfo(Qnil);
  rb_ary_push(box, INT2FIX(state));
  rb_ary_push(box, value);
  rb_ary_push(box, err);
  RB_GC_GUARD(box);
  return Qnil;
}

// The text of a watched evaluation: [source, binding, label].
VALUE watchedEval(VALUE pair) {
  VALUE argv[4] = {rb_ary_entry(pair, 0), rb_ary_entry(pair, 1), rb_ary_entry(pair, 2), INT2FIX(1)};
  return rb_method_call(4, argv, g_evalMethod);
}

VALUE newBinding(VALUE) {
  VALUE argv[1] = {rb_str_new_cstr("binding")};
  return rb_method_call(1, argv, g_evalMethod);
}

VALUE startThread(VALUE box) { return rb_thread_create(watchedThread, reinterpret_cast<void*>(box)); }

VALUE joinSlice(VALUE thread) {
  return rb_funcall(g_threadJoin, rb_intern("bind_call"), 2, thread, DBL2NUM(kSliceSeconds));
}

// True when the thread has ended; an error in the calling thread (an interrupt
// sent to it) counts as not ended.
bool joinedWithin(VALUE thread, bool* interrupted) {
  int state = 0;
  VALUE r = protect(joinSlice, thread, &state);
  if (state) {
    rb_set_errinfo(Qnil);
    *interrupted = true;
    return false;
  }
  return !NIL_P(r);
}

VALUE killThread(VALUE thread) { return rb_thread_kill(thread); }

// Kills the thread until it ends or the grace time is over; true when it ended.
bool stopThread(VALUE thread) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int state = 0;
    protect(killThread, thread, &state);
    if (state) rb_set_errinfo(Qnil);
    bool interrupted = false;
    if (joinedWithin(thread, &interrupted)) return true;
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kKillGraceMs)) return false;
  }
}

QByteArray stopMessage(TEvalStop stop, int limitMs, bool ended) {
  QByteArray m;
  if (stop == TEvalStop::TimedOut) {
    m = "The evaluation was stopped after " +
        (limitMs % 1000 == 0 ? QByteArray::number(limitMs / 1000) + " s" : QByteArray::number(limitMs) + " ms") +
        ", its time limit.";
  } else {
    m = "The evaluation was stopped.";
  }
  if (!ended) m += " It could not be ended and goes on in the background.";
  return m;
}

QByteArray bytesOf(VALUE str) { return QByteArray(RSTRING_PTR(str), RSTRING_LEN(str)); }

bool toInt64(VALUE v, qint64* out) {
  long long n = 0;
  int r = rb_integer_pack(v, &n, 1, sizeof n, 0, INTEGER_PACK_NATIVE_BYTE_ORDER | INTEGER_PACK_2COMP);
  if (r == 2 || r == -2) return false;  // does not fit in 64 bits
  *out = n;
  return rb_equal(LL2NUM(n), v) == Qtrue;
}

EvalValue convertScalar(VALUE v, bool* handled) {
  *handled = true;
  if (NIL_P(v)) return {};
  if (v == Qtrue) return EvalValue::fromBool(true);
  if (v == Qfalse) return EvalValue::fromBool(false);
  if (FIXNUM_P(v)) return EvalValue::fromInteger(FIX2LONG(v));
  if (RB_FLOAT_TYPE_P(v)) return EvalValue::fromFloat(RFLOAT_VALUE(v));
  if (SYMBOL_P(v) || RB_SPECIAL_CONST_P(v)) return {};
  switch (BUILTIN_TYPE(v)) {
    case T_STRING:
      return EvalValue::fromBytes(bytesOf(v));
    case T_BIGNUM: {
      qint64 n = 0;
      return toInt64(v, &n) ? EvalValue::fromInteger(n) : EvalValue();
    }
    default:
      *handled = false;
      return {};
  }
}

EvalValue convert(VALUE v) {
  bool handled = false;
  EvalValue scalar = convertScalar(v, &handled);
  if (handled || RB_SPECIAL_CONST_P(v) || BUILTIN_TYPE(v) != T_ARRAY) return scalar;
  QList<EvalValue> items;
  long n = RARRAY_LEN(v);
  items.reserve(n);
  for (long i = 0; i < n; ++i) {
    VALUE e = rb_ary_entry(v, i);
    items.append(convertScalar(e, &handled));  // nested arrays and others stay empty
  }
  return EvalValue::fromArray(std::move(items));
}

}  // namespace

// ---------------------------------------------------------------------------
// Watched calls

VALUE RubyProtect(VALUE (*body)(VALUE), VALUE arg, int* state) { return protect(body, arg, state); }

EvalValue RubyToEvalValue(VALUE v) { return convert(v); }

TRubyCall CallWatched(VALUE (*body)(VALUE), VALUE arg, const TEvalWatch& watch) {
  TRubyCall call;
  VALUE box = rb_ary_new_from_args(2, ULL2NUM(reinterpret_cast<uintptr_t>(body)), arg);
  int state = 0;
  VALUE thread = protect(startThread, box, &state);
  if (state) {
    call.state = state;
    call.error = rb_errinfo();
    rb_set_errinfo(Qnil);
    return call;
  }

  const auto start = std::chrono::steady_clock::now();
  TEvalStop stop = TEvalStop::None;
  for (;;) {
    bool interrupted = false;
    const bool ended = joinedWithin(thread, &interrupted);
    callListener();
    if (ended) break;
    if (interrupted) {
      stop = TEvalStop::Stopped;
      break;
    }
    if (watch.timeLimitMs > 0 &&
        std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(watch.timeLimitMs)) {
      stop = TEvalStop::TimedOut;
      break;
    }
    bool keepGoing = true;
    try {
      keepGoing = !watch.keepGoing || watch.keepGoing();
    } catch (...) {
      keepGoing = false;
    }
    if (!keepGoing) {
      stop = TEvalStop::Stopped;
      break;
    }
  }

  if (stop != TEvalStop::None) {
    call.ended = stopThread(thread);
    callListener();
    if (!call.ended) rb_ary_push(g_abandoned, rb_ary_new_from_args(2, thread, box));
    call.stop = stop;
    call.state = -1;
    call.message = stopMessage(stop, watch.timeLimitMs, call.ended);
    RB_GC_GUARD(box);
    return call;
  }

  const VALUE err = rb_ary_entry(box, kBoxError);
  // A thread that ended itself (Thread.exit) leaves no exception behind, or, ended
  // before it began, nothing at all.
  if (RARRAY_LEN(box) != kBoxDone ||
      (!NIL_P(err) && !RB_TYPE_P(err, T_STRING) && !rb_obj_is_kind_of(err, rb_eException))) {
    call.state = -1;
    call.message = "The evaluation ended its own thread.";
    return call;
  }
  call.state = FIX2INT(rb_ary_entry(box, kBoxState));
  call.value = rb_ary_entry(box, kBoxValue);
  call.error = err;
  RB_GC_GUARD(box);
  return call;
}

namespace {
struct MethodCall {
  VALUE recv;
  ID method;
  int argc;
  const VALUE* argv;
};
VALUE methodCallBody(VALUE p) {
  const auto* c = reinterpret_cast<const MethodCall*>(p);
  return rb_funcallv(c->recv, c->method, c->argc, c->argv);
}
}  // namespace

TRubyOutcome RubyCallMethod(VALUE recv, const char* method, int argc, const VALUE* argv) {
  const MethodCall call{recv, rb_intern(method), argc, argv};
  TRubyOutcome out;
  out.value = protect(methodCallBody, reinterpret_cast<VALUE>(&call), &out.state);
  if (out.state) {
    out.error = rb_errinfo();
    rb_set_errinfo(Qnil);
    out.value = Qnil;
  }
  callListener();
  return out;
}

QByteArray RubyErrorText(VALUE error) {
  int state = 0;
  VALUE text = protect(errorTextBody, error, &state);
  if (state) {
    rb_set_errinfo(Qnil);
    return {};
  }
  return bytesOf(text);
}

// ---------------------------------------------------------------------------
// TRubyEval

TRubyEval::TRubyEval(QObject* owner) : QObject(owner) { RubyWrapper::Start(); }

void TRubyEval::setExpressionFromFile(const QString& path) {
  QFile f(path);
  Expression.clear();
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray all = f.readAll();
  for (const QByteArray& line : all.split('\n')) Expression.append(line.endsWith('\r') ? line.chopped(1) : line);
  if (!Expression.isEmpty() && Expression.last().isEmpty()) Expression.removeLast();
}

EvalValue TRubyEval::Evaluate() {
  return EvalString(Expression.isEmpty() ? QByteArray() : Expression.join("\r\n") + "\r\n");
}

EvalValue TRubyEval::Evaluate(const TEvalWatch& watch) {
  return EvalString(Expression.isEmpty() ? QByteArray() : Expression.join("\r\n") + "\r\n", watch);
}

EvalValue TRubyEval::EvalString(const QByteArray& source) {
  const VALUE result = run(source, nullptr);
  return m_status == 0 ? convert(result) : EvalValue();
}

EvalValue TRubyEval::EvalString(const QByteArray& source, const TEvalWatch& watch) {
  const VALUE result = run(source, &watch);
  return m_status == 0 ? convert(result) : EvalValue();
}

RubyValue TRubyEval::EvalRaw(const QByteArray& source) { return run(source, nullptr); }

RubyValue TRubyEval::run(const QByteArray& source, const TEvalWatch* watch) {
  m_stop = TEvalStop::None;
  if (watch && (watch->timeLimitMs > 0 || watch->keepGoing)) return runWatched(source, *watch);
  EvalArgs args{source.constData(), source.size(), &m_label};
  int state = 0;
  VALUE result = protect(evalBody, reinterpret_cast<VALUE>(&args), &state);
  callListener();
  if (state) return failWithCurrentError(state);
  m_status = 0;
  m_errorMessage.clear();
  return result;
}

RubyValue TRubyEval::runWatched(const QByteArray& source, const TEvalWatch& watch) {
  int state = 0;
  VALUE binding = protect(newBinding, Qnil, &state);
  if (state) return failWithCurrentError(state);
  VALUE pair = rb_ary_new_from_args(3, rb_str_new(source.constData(), source.size()), binding, labelValue(m_label));
  const TRubyCall call = CallWatched(watchedEval, pair, watch);
  RB_GC_GUARD(pair);
  m_stop = call.stop;
  m_status = call.state;
  if (call.state == 0) {
    m_errorMessage.clear();
    return call.value;
  }
  if (call.stop != TEvalStop::None || NIL_P(call.error))
    failWith(call.message);
  else
    failWith(call.error);
  return Qnil;
}

RubyValue TRubyEval::failWithCurrentError(int state) {
  VALUE err = rb_errinfo();
  rb_set_errinfo(Qnil);
  m_status = state;
  failWith(err);
  return Qnil;
}

void TRubyEval::failWith(RubyValue err) {
  int msgState = 0;
  VALUE text = protect(errorTextBody, err, &msgState);
  if (msgState != 0) {
    rb_set_errinfo(Qnil);
    failWith(QByteArray());
  } else {
    failWith(bytesOf(text));
  }
}

void TRubyEval::failWith(const QByteArray& message) {
  m_errorMessage = message;
  if (Exceptions) throw ERubyEval(m_errorMessage.toStdString());
}

// ---------------------------------------------------------------------------
// RubyWrapper

namespace RubyWrapper {

void Start() {
  if (!NIL_P(g_streamObject)) return;
  startInterpreter();
}

bool Started() { return !NIL_P(g_streamObject); }

QByteArray Output() { return g_output; }

void ClearOutput() {
  g_output.clear();
  if (g_listener) g_listener(g_output);
}

void SetOutputListener(std::function<void(const QByteArray&)> listener) { g_listener = std::move(listener); }

RubyValue Nil() { return Qnil; }

RubyValue ReadGlobal(const char* name) {
  QByteArray n = QByteArray("$") + name;
  return rb_gv_get(n.constData());
}

void AssignGlobal(const char* name, RubyValue value) {
  QByteArray n = QByteArray("$") + name;
  rb_gv_set(n.constData(), value);
}

RubyValue NewString(const QByteArray& bytes) { return rb_str_new(bytes.constData(), bytes.size()); }

bool IsString(RubyValue v) { return RB_TYPE_P(v, T_STRING); }
bool IsArray(RubyValue v) { return RB_TYPE_P(v, T_ARRAY); }
long ArrayLength(RubyValue array) { return IsArray(array) ? RARRAY_LEN(array) : 0; }
RubyValue ArrayElement(RubyValue array, long index) { return IsArray(array) ? rb_ary_entry(array, index) : Qnil; }
QByteArray StringBytes(RubyValue string) { return IsString(string) ? bytesOf(string) : QByteArray(); }

void RemoveMethod(const char* name) { rb_undef_method(rb_cObject, name); }
void SetScriptName(const char* name) { ruby_script(name); }

void Protect(RubyValue* slot) { rb_gc_register_address(reinterpret_cast<VALUE*>(slot)); }
void Unprotect(RubyValue* slot) { rb_gc_unregister_address(reinterpret_cast<VALUE*>(slot)); }

}  // namespace RubyWrapper
