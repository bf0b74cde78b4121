#pragma once
// The global search over a collection: the store's program plans it (the Regexp, and
// what finds candidate places quickly) and gives the texts; the lines are then
// looked through here, with the interpreter's regexp engine called directly, and the
// rows packed as they are found.
#include <ruby.h>

#include "store/ScriptStore.h"

namespace GlobalSearch {

TStoreResult<TSearchRows> Run(VALUE collection, const TSearchQuery& query, const TEvalWatch& watch);

}  // namespace GlobalSearch
