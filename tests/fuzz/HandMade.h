#pragma once
// Hand-made inputs an attacker would write, each small and named; every run
// starts with all of them, and the mutations use them as bases too.
#include <QByteArray>
#include <QString>
#include <vector>

#include "MarshalTree.h"

namespace fuzz {

struct HandMade {
  QString name;
  QByteArray bytes;
};

std::vector<HandMade> handMadeInputs();

// Building blocks the mutations share.
MNode scriptRecord(std::int64_t id, const QByteArray& name, const QByteArray& text);
// depth Arrays, each holding the next one twice (inline, then linked back with @),
// around leaf: tiny to store, 2^depth leaves to a walker that follows links.
// firstEntry is the object number the outermost Array gets.
QByteArray sharedArrays(int firstEntry, int depth, const MNode& leaf);
// A String with instance variables (pairs of symbol name and value).
MNode withIvars(const MNode& object, const std::vector<std::pair<QByteArray, MNode>>& ivars);
MNode encodingName(const MNode& string, const QByteArray& name);
// An object of a type the store must refuse; which one by kind.
MNode oddObject(int kind, int variant);
int oddObjectKinds();

}  // namespace fuzz
