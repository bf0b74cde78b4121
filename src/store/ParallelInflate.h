#pragma once
// The texts of many zlib streams at once, on threads of their own that never touch
// the interpreter: each stream within the bound of one text, all of them within a
// budget they share, so what one file makes the program hold stays bounded however
// the work is shared out.
#include <QByteArray>
#include <QByteArrayView>
#include <vector>

namespace ParallelInflate {

struct TText {
  enum class Kind {
    Whole,     // the stream's text, to its end (what follows the end is not looked at)
    Damaged,   // no zlib stream, or one cut short: Produced bytes came before it broke
    TooLarge,  // more than the bound of one text
    Stopped,   // left off: the shared budget was spent
  };
  Kind What = Kind::Stopped;
  QByteArray Text;      // Whole only
  qint64 Produced = 0;  // bytes of text the stream gave, also when it broke
};

// Inflates every stream; the views must stay valid meanwhile. perText: the most one
// text may hold; budget: the most all of them together may make (each stream once).
std::vector<TText> Run(const std::vector<QByteArrayView>& streams, qint64 perText, qint64 budget);

}  // namespace ParallelInflate
