#include "store/StoreCall.h"

#include "store/RubyCall.h"
#include "store/StoreProgram.h"

namespace StoreCall {

TStoreStatus Failure(EStoreFault fault, const QByteArray& message, const QByteArray& file) {
  TStoreStatus s;
  s.Fault = fault;
  s.Message = message;
  s.File = file;
  return s;
}

namespace {
EStoreFault faultOfKind(VALUE kind) {
  if (!SYMBOL_P(kind)) return EStoreFault::Failed;
  const ID k = SYM2ID(kind);
  if (k == rb_intern("missing")) return EStoreFault::Missing;
  if (k == rb_intern("not_a_file")) return EStoreFault::NotAFile;
  if (k == rb_intern("refused")) return EStoreFault::Refused;
  if (k == rb_intern("damaged")) return EStoreFault::Damaged;
  if (k == rb_intern("no_script")) return EStoreFault::NoScript;
  if (k == rb_intern("system")) return EStoreFault::System;
  if (k == rb_intern("bad_pattern")) return EStoreFault::BadPattern;
  return EStoreFault::Failed;
}

// The attribute of a Refusal, read without calling into Ruby code that could fail.
VALUE ivar(VALUE obj, const char* name) { return rb_ivar_get(obj, rb_intern(name)); }

bool kindOf(VALUE obj, VALUE klass) { return !NIL_P(klass) && RTEST(rb_obj_is_kind_of(obj, klass)); }

VALUE errnoClass(const char* name) {
  const VALUE errno_module = rb_const_get(rb_cObject, rb_intern("Errno"));
  return rb_const_get(errno_module, rb_intern(name));
}
}  // namespace

TStoreStatus FailureOf(VALUE error, const QByteArray& file) {
  TStoreStatus s;
  s.Message = RubyErrorText(error);
  s.File = file;
  const VALUE module = StoreProgram::Module();
  const VALUE refusal = NIL_P(module) ? Qnil : rb_const_get(module, rb_intern("Refusal"));
  if (kindOf(error, refusal)) {
    s.Fault = faultOfKind(ivar(error, "@kind"));
    const VALUE named = ivar(error, "@file");
    if (RB_TYPE_P(named, T_STRING)) s.File = QByteArray(RSTRING_PTR(named), RSTRING_LEN(named));
  } else if (kindOf(error, rb_eRegexpError)) {
    s.Fault = EStoreFault::BadPattern;
  } else if (kindOf(error, errnoClass("ENOENT")) || kindOf(error, errnoClass("ENOTDIR"))) {
    s.Fault = EStoreFault::Missing;
  } else if (kindOf(error, rb_eSystemCallError)) {
    s.Fault = EStoreFault::System;
  } else {
    s.Fault = EStoreFault::Failed;
  }
  return s;
}

}  // namespace StoreCall
