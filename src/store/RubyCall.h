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

// An error's message as evaluations report it.
QByteArray RubyErrorText(VALUE error);
