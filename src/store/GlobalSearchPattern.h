#pragma once
// The Ruby Regexp literal that the global search evaluates for the user's input.
#include <QByteArray>
#include <QString>

// regex: the text is a regular expression typed without its slashes; otherwise it
// is plain text matched character for character. The literal is UTF-8, as the
// scripts are.
QByteArray GlobalSearchPattern(const QString& text, bool regex, bool caseSensitive);
