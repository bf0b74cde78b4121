#include "store/RubyEval.h"

#include <QFile>
#include <QList>

#include <cstdio>
#include <cstring>
#include <utility>

#include "store/RubyWrapper.h"

#include <ruby.h>
#include <ruby/encoding.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#ifdef _WIN32
#include <io.h>
#define scrivel_isatty _isatty
#define scrivel_fileno _fileno
#else
#include <unistd.h>
#define scrivel_isatty isatty
#define scrivel_fileno fileno
#endif

// Everything in here runs on the window thread only (see RubyWrapper.h).

namespace {

VALUE g_streamObject = Qnil;  // also the "started" flag
VALUE g_evalMethod = Qnil;    // eval bound to the top-level object, taken at start-up
QByteArray g_output;
std::function<void(const QByteArray&)> g_listener;

// A window program has no usable standard input; reading a terminal would block
// the window for good, so input only comes from a file or pipe.
bool stdinReadable() { return !scrivel_isatty(scrivel_fileno(stdin)); }

// The standard-stream functions. These run inside Ruby and may be left by a Ruby
// non-local exit, so they hold no C++ objects with destructors across Ruby calls.
VALUE streamWrite(VALUE, VALUE arg) {
  VALUE str = RB_TYPE_P(arg, T_STRING) ? arg : rb_obj_as_string(arg);
  long len = RSTRING_LEN(str);
  if (len > 0) {
    g_output.append(RSTRING_PTR(str), len);
    if (g_listener) g_listener(g_output);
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

// The environment must not run code inside the editor. RUBYOPT is switched off by
// an option; RUBYLIB (and RUBYLIB_PREFIX on Windows) has none, and the interpreter
// loads its encoding libraries from the load path while it starts, so these are
// hidden from it for that moment and then given back to the process.
class HiddenVariables {
 public:
  HiddenVariables() {
    for (const char* name : kNames) {
      if (!qEnvironmentVariableIsSet(name)) continue;
      m_saved.append({name, qgetenv(name)});
      qunsetenv(name);
    }
  }
  ~HiddenVariables() {
    for (const auto& [name, value] : m_saved) qputenv(name, value);
  }

 private:
  static constexpr const char* kNames[] = {"RUBYLIB", "RUBYLIB_PREFIX"};
  QList<std::pair<const char*, QByteArray>> m_saved;
};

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
  ruby_init();
  // ruby_init leaves the Ruby-defined half of the core (String#unpack, Kernel#warn,
  // ...) undefined; the option processing of the ruby program loads it. It also
  // initialises the load path, where require "zlib" finds the extension.
  static char arg0[] = "ruby", arg1[] = "--disable-gems", arg2[] = "--disable-rubyopt", arg3[] = "-e",
              arg4[] = "";
  static char* argv[] = {arg0, arg1, arg2, arg3, arg4, nullptr};
  {
    HiddenVariables hidden;
    ruby_options(5, argv);
  }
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
};

VALUE evalBody(VALUE argp) {
  auto* args = reinterpret_cast<EvalArgs*>(argp);
  // Source text is bytes: evaluate it as binary so every literal keeps its bytes.
  VALUE src = rb_str_new(args->data, args->size);
  VALUE argv[4] = {src, Qnil, rb_str_new_cstr("(eval)"), INT2FIX(1)};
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
// TRubyEval

TRubyEval::TRubyEval(QObject* owner) : QObject(owner) { RubyWrapper::Start(); }

void TRubyEval::setExpressionFromFile(const QString& path) {
  QFile f(path);
  Expression.clear();
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray all = f.readAll();
  for (const QByteArray& line : all.split('\n'))
    Expression.append(QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line));
  if (!Expression.isEmpty() && Expression.last().isEmpty()) Expression.removeLast();
}

EvalValue TRubyEval::Evaluate() {
  QByteArray text;
  for (const QString& line : Expression) {
    text += line.toUtf8();
    text += "\r\n";
  }
  return EvalString(text);
}

EvalValue TRubyEval::EvalString(const QByteArray& source) {
  EvalArgs args{source.constData(), source.size()};
  int state = 0;
  VALUE result = protect(evalBody, reinterpret_cast<VALUE>(&args), &state);
  m_status = state;
  if (state == 0) {
    m_errorMessage.clear();
    return convert(result);
  }
  VALUE err = rb_errinfo();
  rb_set_errinfo(Qnil);
  int msgState = 0;
  VALUE text = protect(errorTextBody, err, &msgState);
  if (msgState != 0) {
    rb_set_errinfo(Qnil);
    m_errorMessage.clear();
  } else {
    m_errorMessage = bytesOf(text);
  }
  if (Exceptions) throw ERubyEval(m_errorMessage.toStdString());
  return {};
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

void RestoreStandardStreams() {
  if (!Started()) return;
  rb_stdin = g_streamObject;
  rb_stdout = g_streamObject;
  rb_stderr = g_streamObject;
}

void SetOutputListener(std::function<void(const QByteArray&)> listener) {
  g_listener = std::move(listener);
}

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
RubyValue ArrayElement(RubyValue array, long index) {
  return IsArray(array) ? rb_ary_entry(array, index) : Qnil;
}
QByteArray StringBytes(RubyValue string) { return IsString(string) ? bytesOf(string) : QByteArray(); }

void RemoveMethod(const char* name) { rb_undef_method(rb_cObject, name); }
void SetScriptName(const char* name) { ruby_script(name); }

RubyValue EvalUnprotected(const QByteArray& source) {
  EvalArgs args{source.constData(), source.size()};
  return evalBody(reinterpret_cast<VALUE>(&args));
}

void Protect(RubyValue* slot) { rb_gc_register_address(reinterpret_cast<VALUE*>(slot)); }
void Unprotect(RubyValue* slot) { rb_gc_unregister_address(reinterpret_cast<VALUE*>(slot)); }

}  // namespace RubyWrapper
