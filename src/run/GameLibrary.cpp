#include "run/GameLibrary.h"

#include "store/RubyProgram.h"

namespace GameLibrary {

const QStringList& Parts() {
  static const QStringList parts = {QStringLiteral("rgss.rb"), QStringLiteral("rpg.rb"), QStringLiteral("win32api.rb"),
                                    QStringLiteral("game_data.rb")};
  return parts;
}

bool Evaluate(const QString& name, QByteArray* error) {
  return RubyProgram::Evaluate(QStringLiteral(":/run/") + name, name.toUtf8(), error);
}

bool Load(QByteArray* error) {
  for (const QString& part : Parts())
    if (!Evaluate(part, error)) return false;
  return true;
}

}  // namespace GameLibrary
