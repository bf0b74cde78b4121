#include "store/CheckExpressions.h"

namespace Expr {
QByteArray TextVersions() {
  return "$scripts.flat_map { |s| s.is_a?(Array) ? [s[0], s[1], s[2].object_id] : [nil, nil, nil] }";
}
}  // namespace Expr
