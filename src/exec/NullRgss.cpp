#include "exec/NullRgss.h"

#include <QString>

#include "store/RubyEval.h"

namespace NullRgss {

void Load(TRubyEval& rgss, TRubyEval& rpg) {
  rgss.setExpressionFromFile(QStringLiteral(":/exec/rgss.rb"));
  rpg.setExpressionFromFile(QStringLiteral(":/exec/rpg.rb"));
  rgss.Evaluate();
  rpg.Evaluate();
}

}  // namespace NullRgss
