#include "run/GameLibrary.h"

#include "store/RubyEval.h"

namespace GameLibrary {

const QStringList& Parts() {
  static const QStringList parts = {QStringLiteral("rgss.rb"), QStringLiteral("rpg.rb"),
                                    QStringLiteral("win32api.rb"), QStringLiteral("game_data.rb")};
  return parts;
}

bool Evaluate(const QString& name, QByteArray* error) {
  TRubyEval eval;
  eval.SetLabel(name.toUtf8());
  eval.setExpressionFromFile(QStringLiteral(":/run/") + name);
  if (eval.Expression.isEmpty()) {
    if (error) *error = name.toUtf8() + ": not found";
    return false;
  }
  eval.Evaluate();
  if (!eval.Succeeded() && error) *error = eval.ErrorMessage();
  return eval.Succeeded();
}

bool Load(QByteArray* error) {
  for (const QString& part : Parts())
    if (!Evaluate(part, error)) return false;
  return true;
}

}  // namespace GameLibrary
