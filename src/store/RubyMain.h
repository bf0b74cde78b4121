#pragma once
// Put SCRIVEL_RUBY_INIT_STACK first in main(): the interpreter's garbage collector
// scans the machine stack from the base recorded here.
#include <ruby.h>
#define SCRIVEL_RUBY_INIT_STACK RUBY_INIT_STACK
