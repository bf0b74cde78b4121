#pragma once
// For the store's own code that calls the interpreter's C interface directly (no
// Ruby source): a call protected from Ruby's errors, and a call bounded by a
// watch, as watched evaluations are. Everything else goes through TRubyEval.
#include <ruby.h>

#include <QByteArray>

#include "store/RubyEval.h"

// body(arg) under rb_protect; state is 0 when it returned, else its error is
// rb_errinfo(), which the caller clears.
VALUE RubyProtect(VALUE (*body)(VALUE), VALUE arg, int* state);

struct TRubyCall {
  int state = 0;  // 0: the body returned value
  VALUE value = Qnil;
  VALUE error = Qnil;  // the body's error; nil when it was stopped
  TEvalStop stop = TEvalStop::None;
  bool ended = true;   // false: a stopped body would not end and goes on in the background
  QByteArray message;  // why it was stopped, or ended without a value
};

// body(arg) in a Ruby thread of its own, while the calling thread asks the clock and
// the watch's keepGoing between slices; a body that is stopped is killed. The body
// and what it reads must stay valid while it may still run (see ended).
TRubyCall CallWatched(VALUE (*body)(VALUE), VALUE arg, const TEvalWatch& watch);

// A Ruby value as an evaluation gives it back.
EvalValue RubyToEvalValue(VALUE v);

// An error's message as evaluations report it.
QByteArray RubyErrorText(VALUE error);

// recv.method(*args) under rb_protect, private methods too; on failure the error
// is taken (and cleared) into the outcome.
struct TRubyOutcome {
  int state = 0;
  VALUE value = Qnil;
  VALUE error = Qnil;
  bool ok() const { return state == 0; }
};
TRubyOutcome RubyCallMethod(VALUE recv, const char* method, int argc, const VALUE* argv);
inline TRubyOutcome RubyCallMethod(VALUE recv, const char* method) { return RubyCallMethod(recv, method, 0, nullptr); }
template <typename... V>
TRubyOutcome RubyCallMethodWith(VALUE recv, const char* method, V... args) {
  const VALUE argv[] = {VALUE(args)...};
  return RubyCallMethod(recv, method, int(sizeof...(V)), argv);
}

// A Ruby value kept alive while C++ holds it.
class TRubyHeld {
 public:
  explicit TRubyHeld(VALUE v = Qnil) : m_value(v) { rb_gc_register_address(&m_value); }
  ~TRubyHeld() { rb_gc_unregister_address(&m_value); }
  TRubyHeld(const TRubyHeld&) = delete;
  TRubyHeld& operator=(const TRubyHeld&) = delete;
  VALUE get() const { return m_value; }
  void set(VALUE v) { m_value = v; }

 private:
  VALUE m_value;
};
