#pragma once
// Planted code that must never run. Encoding names taken from a file make the
// interpreter look for a library enc/<name>.so on its load path; a library of
// that name is planted in a folder put on the children's load path, and when it
// is loaded its constructor writes the marker file named in SCRIVEL_FUZZ_MARKER.
#include <QByteArray>
#include <QList>
#include <QString>

namespace fuzz {

// Odd encoding names the inputs carry, each with a planted library.
const QList<QByteArray>& canaryEncodingNames();

// The file the interpreter requires for an encoding it does not know.
QByteArray encodingLibraryName(const QByteArray& encodingName);

// Makes folder/enc/<name>.so for every canary name, each a link to library.
bool plantCanaries(const QString& folder, const QString& library, QString* error);

}  // namespace fuzz
