#pragma once
// The expressions through which the syntax check follows the collection.
#include <QByteArray>

namespace Expr {
// Every record as three flat values: its id, its name, and a number that is
// another one whenever the record's text is replaced (its text's Ruby object), so
// a changed script is told without reading every text.
QByteArray TextVersions();
}  // namespace Expr
