#pragma once
// Reads one key of a sectioned settings file (Game.ini) the way Windows does:
// section and key names ignore ASCII letter case, blanks around names and values
// are dropped, a value in matching quotes loses them, lines starting with ';' are
// comments. Everything is bytes, so values in any 8-bit code page pass through.
#include <QByteArray>
#include <QString>

QByteArray ReadIniBytes(const QByteArray& contents, const QByteArray& section, const QByteArray& key,
                        const QByteArray& defaultValue);
// The same from a file; a missing or unreadable file gives the default.
QByteArray ReadIniFile(const QString& fileName, const QByteArray& section, const QByteArray& key,
                       const QByteArray& defaultValue);
