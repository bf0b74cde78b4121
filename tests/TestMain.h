#pragma once
// Test entry points. The embedded interpreter wants the stack base taken in main,
// so tests cannot use QTEST_MAIN directly.
#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

#include "store/RubyMain.h"

#define SCRIVEL_TEST_MAIN(TestClass)      \
  int main(int argc, char** argv) {       \
    SCRIVEL_RUBY_INIT_STACK;              \
    QCoreApplication app(argc, argv);     \
    TestClass tc;                         \
    return QTest::qExec(&tc, argc, argv); \
  }

#define SCRIVEL_GUI_TEST_MAIN(TestClass)  \
  int main(int argc, char** argv) {       \
    SCRIVEL_RUBY_INIT_STACK;              \
    QApplication app(argc, argv);         \
    TestClass tc;                         \
    return QTest::qExec(&tc, argc, argv); \
  }
