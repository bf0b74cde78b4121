#include "store/RubyProgram.h"

#include <zlib.h>

#include <QByteArrayList>
#include <QFile>

#include "store/RubyCall.h"
#include "store/RubyEval.h"

namespace RubyProgram {

namespace {
VALUE instructionSequences() { return rb_path2class("RubyVM::InstructionSequence"); }

// [binary, CRC of the source]: the instructions, or false when they were made for
// another source; raises when they are no instructions of this Ruby.
VALUE loadBody(VALUE args) {
  const VALUE binary = rb_ary_entry(args, 0);
  const VALUE extra = rb_funcall(instructionSequences(), rb_intern("load_from_binary_extra_data"), 1, binary);
  if (!RTEST(rb_str_equal(extra, rb_ary_entry(args, 1)))) return Qfalse;
  return rb_funcall(instructionSequences(), rb_intern("load_from_binary"), 1, binary);
}

VALUE evalBody(VALUE iseq) { return rb_funcall(iseq, rb_intern("eval"), 0); }

QByteArray readResource(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

bool Evaluate(const QString& resource, const QByteArray& label, QByteArray* error) {
  RubyWrapper::Start();
  // The instructions the build compiled, when they are this Ruby's and of this very
  // source; else the source is compiled now.
  const QByteArray source = readResource(resource);
  const QByteArray binary = readResource(resource + QStringLiteral(".iseq"));
  if (!binary.isEmpty() && !source.isEmpty()) {
    const QByteArray crc =
        QByteArray::number(quint32(crc32(0, reinterpret_cast<const Bytef*>(source.constData()), uInt(source.size()))));
    VALUE args =
        rb_ary_new_from_args(2, rb_str_new(binary.constData(), binary.size()), rb_str_new(crc.constData(), crc.size()));
    int state = 0;
    const VALUE iseq = RubyProtect(loadBody, args, &state);
    RB_GC_GUARD(args);
    if (state) rb_set_errinfo(Qnil);  // made by another Ruby
    if (!state && RTEST(iseq)) {
      RubyProtect(evalBody, iseq, &state);
      if (!state) return true;
      if (error) *error = RubyErrorText(rb_errinfo());
      rb_set_errinfo(Qnil);
      return false;
    }
  }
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
  for (const QByteArray& name : *reinterpret_cast<const ConstPath*>(p)->names)
    at = rb_const_get(at, rb_intern(name.constData()));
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
