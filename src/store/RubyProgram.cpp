#include "store/RubyProgram.h"

#include <QByteArrayList>

#include "store/RubyCall.h"
#include "store/RubyEval.h"

namespace RubyProgram {

bool Evaluate(const QString& resource, const QByteArray& label, QByteArray* error) {
  TRubyEval eval;
  eval.SetLabel(label);
  eval.setExpressionFromFile(resource);
  if (eval.Expression.isEmpty()) {
    if (error) *error = label + ": not found";
    return false;
  }
  eval.Evaluate();
  if (!eval.Succeeded() && error) *error = eval.ErrorMessage();
  return eval.Succeeded();
}

namespace {
struct ConstPath {
  const QByteArrayList* names;
};
VALUE constBody(VALUE p) {
  VALUE at = rb_cObject;
  for (const QByteArray& name : *reinterpret_cast<const ConstPath*>(p)->names) at = rb_const_get(at, rb_intern(name.constData()));
  return at;
}

VALUE valueOf(const TArg& arg) {
  if (const auto* b = std::get_if<QByteArray>(&arg)) return rb_str_new(b->constData(), b->size());
  if (const auto* n = std::get_if<qint64>(&arg)) return LL2NUM(*n);
  return Qnil;
}
}  // namespace

std::optional<EvalValue> Call(const char* receiver, const char* method, const QList<TArg>& args, QByteArray* error) {
  RubyWrapper::Start();
  const QByteArrayList names = QByteArray(receiver).split(':');
  QByteArrayList path;
  for (const QByteArray& n : names)
    if (!n.isEmpty()) path << n;
  const ConstPath at{&path};
  int state = 0;
  const VALUE recv = RubyProtect(constBody, reinterpret_cast<VALUE>(&at), &state);
  if (state) {
    if (error) *error = RubyErrorText(rb_errinfo());
    rb_set_errinfo(Qnil);
    return std::nullopt;
  }
  // In a Ruby Array, so the collector sees them all while the next is made.
  VALUE argv = rb_ary_new_capa(args.size());
  for (const TArg& a : args) rb_ary_push(argv, valueOf(a));
  const TRubyOutcome done = RubyCallMethod(recv, method, int(RARRAY_LEN(argv)), RARRAY_CONST_PTR(argv));
  RB_GC_GUARD(argv);
  if (!done.ok()) {
    if (error) *error = RubyErrorText(done.error);
    return std::nullopt;
  }
  if (error) error->clear();
  return RubyToEvalValue(done.value);
}

}  // namespace RubyProgram
