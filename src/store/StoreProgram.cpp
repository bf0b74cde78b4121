#include "store/StoreProgram.h"

#include <QFile>

#include "store/RubyCall.h"
#include "store/RubyEval.h"
#include "store/RubyProgram.h"

namespace StoreProgram {

const QStringList& Files() {
  static const QStringList files = {QStringLiteral("bounds.rb"),    QStringLiteral("encodings.rb"),
                                    QStringLiteral("texts.rb"),     QStringLiteral("marshal_check.rb"),
                                    QStringLiteral("marks.rb"),     QStringLiteral("script_file.rb"),
                                    QStringLiteral("safe_save.rb"), QStringLiteral("collection.rb"),
                                    QStringLiteral("search.rb"),    QStringLiteral("script_files.rb")};
  return files;
}

namespace {
struct State {
  bool tried = false;
  bool ready = false;
  QByteArray error;
  VALUE module = Qnil;
};
State& state() {
  static State s;
  return s;
}

bool putIn(const QString& file, QByteArray* error) {
  return RubyProgram::Evaluate(QStringLiteral(":/store/ruby/") + file, file.toUtf8(), error);
}
}  // namespace

bool Ensure(QByteArray* error) {
  State& s = state();
  if (!s.tried) {
    s.tried = true;
    RubyWrapper::Start();
    s.ready = true;
    for (const QString& file : Files()) {
      if (!putIn(file, &s.error)) {
        s.ready = false;
        break;
      }
    }
    if (s.ready) {
      rb_global_variable(&s.module);
      s.module = rb_const_get(rb_cObject, rb_intern("ScrivelStore"));
    }
  }
  if (error) *error = s.error;
  return s.ready;
}

VALUE Module() { return state().module; }

}  // namespace StoreProgram
