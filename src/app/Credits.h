#pragma once
// The credits: the splash label and the about box show the same text.
#include <QString>

namespace Credits {
// The program line, then each component with its version (read at run time)
// and an indented line crediting its authors.
QString Text();
}  // namespace Credits
