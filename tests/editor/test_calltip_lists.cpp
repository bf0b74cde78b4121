// The two call-tip lists as the program carries them: size, owners and methods,
// forms per name, the rows whose text is fixed, and their order.
#include <QRegularExpression>
#include <QSet>

#include "TestMain.h"
#include "editor/CallTipLists.h"
#include "editor/SciCallTips.h"

namespace {
struct Entry {
  QString signature, owner, sep, method, result;
};

// "signature<TAB> Owner#method  => result"; the result part may be missing.
bool parse(const QString& line, Entry* e) {
  static const QRegularExpression rx(QStringLiteral(R"(^([^\t]+)\t ([A-Za-z:]+)([#.])(\S+?)(?:  => (.+))?$)"));
  const QRegularExpressionMatch m = rx.match(line);
  if (!m.hasMatch()) return false;
  *e = {m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5)};
  return true;
}

// The name an entry offers a tip for: the text before its parameter list.
QString tipName(const QString& line) {
  const int paren = int(line.indexOf(QLatin1Char('(')));
  return paren < 0 ? QString() : line.left(paren);
}

QStringList list(const QString& which) {
  return CallTipLists::Load(which == QLatin1String("core") ? CallTipLists::CoreLib : CallTipLists::RGSS);
}
}  // namespace

class TestCallTipLists : public QObject {
  Q_OBJECT
  const QString core = QStringLiteral("core"), game = QStringLiteral("game");

 private slots:
  void everyLineIsAnEntry_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("distinctMethods");
    QTest::newRow("core") << core << 588 << -1;
    QTest::newRow("game") << game << 77 << 52;
  }
  void everyLineIsAnEntry() {
    QFETCH(QString, which);
    QFETCH(int, size);
    QFETCH(int, distinctMethods);
    const QStringList lines = list(which);
    QCOMPARE(lines.size(), size);
    QSet<QString> methods;
    for (const QString& line : lines) {
      Entry e;
      QVERIFY2(parse(line, &e), qPrintable(line));
      QVERIFY2(!e.signature.endsWith(QLatin1Char(' ')), qPrintable(line));
      if (which == core) QCOMPARE(e.sep, QStringLiteral("#"));
      methods.insert(e.method);
    }
    if (distinctMethods >= 0) QCOMPARE(int(methods.size()), distinctMethods);
  }

  // Every owner with exactly its methods; a table row per owner and separator.
  void ownersAndMethods_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("methods");
    QTest::newRow("core Array#")
        << core << "Array"
        << "#" << QStringList{"assoc",   "at",     "concat",   "delete", "delete_at", "eql?",    "fetch",
                              "fill",    "first",  "include?", "index",  "indexes",   "indices", "insert",
                              "join",    "last",   "new",      "pack",   "push",      "rassoc",  "initialize_copy",
                              "replace", "rindex", "slice!",   "[]",     "slice",     "unshift", "values_at",
                              "zip"};
    QTest::newRow("core Bignum#") << core << "Bignum"
                                  << "#" << QStringList{"/",      "div", "divmod",    "eql?", "%",
                                                        "modulo", "quo", "remainder", "to_s"};
    QTest::newRow("core Class#") << core << "Class"
                                 << "#" << QStringList{"new"};
    QTest::newRow("core Comparable#") << core << "Comparable"
                                      << "#" << QStringList{"between?"};
    QTest::newRow("core Continuation#") << core << "Continuation"
                                        << "#" << QStringList{"[]", "call"};
    QTest::newRow("core Dir#") << core << "Dir"
                               << "#"
                               << QStringList{"chdir", "chroot", "delete", "rmdir", "unlink", "entries", "foreach",
                                              "glob",  "mkdir",  "new",    "open",  "pos=",   "seek"};
    QTest::newRow("core Enumerable#") << core << "Enumerable"
                                      << "#"
                                      << QStringList{"detect", "find", "grep", "include?", "member?", "inject", "zip"};
    QTest::newRow("core Exception#") << core << "Exception"
                                     << "#" << QStringList{"exception", "new", "set_backtrace"};
    QTest::newRow("core File#") << core << "File"
                                << "#" << QStringList{"open",           "atime",
                                                      "basename",       "blockdev?",
                                                      "chardev?",       "chmod",
                                                      "chown",          "ctime",
                                                      "delete",         "unlink",
                                                      "directory?",     "dirname",
                                                      "executable?",    "executable_real?",
                                                      "exist?",         "exists?",
                                                      "expand_path",    "extname",
                                                      "file?",          "flock",
                                                      "fnmatch",        "fnmatch?",
                                                      "ftype",          "grpowned?",
                                                      "identical?",     "join",
                                                      "lchmod",         "lchown",
                                                      "link",           "lstat",
                                                      "mtime",          "new",
                                                      "owned?",         "pipe?",
                                                      "readable?",      "readable_real?",
                                                      "readlink",       "rename",
                                                      "setgid?",        "setuid?",
                                                      "size",           "size?",
                                                      "socket?",        "split",
                                                      "stat",           "sticky?",
                                                      "symlink",        "symlink?",
                                                      "truncate",       "umask",
                                                      "utime",          "writable?",
                                                      "writable_real?", "zero?"};
    QTest::newRow("core FileTest#")
        << core << "FileTest"
        << "#" << QStringList{"blockdev?", "chardev?",  "directory?",     "executable?",    "executable_real?",
                              "exist?",    "exists?",   "file?",          "grpowned?",      "identical?",
                              "owned?",    "pipe?",     "readable?",      "readable_real?", "setgid?",
                              "setuid?",   "size",      "size?",          "socket?",        "sticky?",
                              "symlink?",  "writable?", "writable_real?", "zero?"};
    QTest::newRow("core Fixnum#") << core << "Fixnum"
                                  << "#"
                                  << QStringList{"/", "div", "divmod", "induced_from", "%", "modulo", "quo", "to_s"};
    QTest::newRow("core Float#") << core << "Float"
                                 << "#" << QStringList{"divmod", "eql?", "induced_from", "%", "modulo"};
    QTest::newRow("core Hash#") << core << "Hash"
                                << "#"
                                << QStringList{"default=", "default", "delete",          "fetch",      "has_key?",
                                               "include?", "key?",    "member?",         "has_value?", "value?",
                                               "index",    "indexes", "indices",         "merge!",     "update",
                                               "merge",    "new",     "initialize_copy", "replace",    "select",
                                               "[]=",      "store",   "values_at"};
    QTest::newRow("core IO#") << core << "IO"
                              << "#"
                              << QStringList{"each",        "each_line",     "fcntl",         "for_fd",   "foreach",
                                             "gets",        "ioctl",         "lineno=",       "new",      "open",
                                             "popen",       "pos=",          "print",         "printf",   "putc",
                                             "puts",        "read",          "read_nonblock", "readline", "readlines",
                                             "readpartial", "reopen",        "seek",          "select",   "sync=",
                                             "sysopen",     "sysread",       "sysseek",       "syswrite", "ungetc",
                                             "write",       "write_nonblock"};
    QTest::newRow("core Integer#") << core << "Integer"
                                   << "#" << QStringList{"downto", "induced_from", "upto"};
    QTest::newRow("core Kernel#") << core << "Kernel"
                                  << "#" << QStringList{"exit!",  "method_missing", "select", "trap",
                                                        "format", "rand",           "sprintf"};
    QTest::newRow("core Marshal#") << core << "Marshal"
                                   << "#" << QStringList{"dump", "load"};
    QTest::newRow("core Zlib::Deflate#") << core << "Zlib::Deflate"
                                         << "#" << QStringList{"deflate"};
    QTest::newRow("core Zlib::Inflate#") << core << "Zlib::Inflate"
                                         << "#" << QStringList{"inflate"};
    QTest::newRow("core MatchData#") << core << "MatchData"
                                     << "#" << QStringList{"begin", "end", "offset", "select", "values_at"};
    QTest::newRow("core Math#") << core << "Math"
                                << "#"
                                << QStringList{"acos",  "acosh", "asin", "asinh", "atan",  "atan2", "atanh", "cos",
                                               "cosh",  "erf",   "erfc", "exp",   "frexp", "hypot", "ldexp", "log",
                                               "log10", "sin",   "sinh", "sqrt",  "tan",   "tanh"};
    QTest::newRow("core Method#") << core << "Method"
                                  << "#" << QStringList{"[]", "call"};
    QTest::newRow("core Module#") << core << "Module"
                                  << "#"
                                  << QStringList{"autoload",
                                                 "autoload?",
                                                 "class_eval",
                                                 "module_eval",
                                                 "class_variable_defined?",
                                                 "class_variable_get",
                                                 "class_variable_set",
                                                 "const_defined?",
                                                 "const_get",
                                                 "const_missing",
                                                 "const_set",
                                                 "==",
                                                 "include?",
                                                 "instance_method",
                                                 "instance_methods",
                                                 "method_defined?",
                                                 "private_class_method",
                                                 "private_instance_methods",
                                                 "private_method_defined?",
                                                 "protected_instance_methods",
                                                 "protected_method_defined?",
                                                 "public_class_method",
                                                 "public_instance_methods",
                                                 "public_method_defined?"};
    QTest::newRow("core NameError#") << core << "NameError"
                                     << "#" << QStringList{"new"};
    QTest::newRow("core NoMethodError#") << core << "NoMethodError"
                                         << "#" << QStringList{"new"};
    QTest::newRow("core Numeric#") << core << "Numeric"
                                   << "#" << QStringList{"coerce", "div", "divmod",    "eql?",
                                                         "modulo", "quo", "remainder", "step"};
    QTest::newRow("core Object#") << core << "Object"
                                  << "#"
                                  << QStringList{"__send__",
                                                 "send",
                                                 "display",
                                                 "==",
                                                 "eql?",
                                                 "equal?",
                                                 "extend",
                                                 "instance_eval",
                                                 "instance_of?",
                                                 "instance_variable_defined?",
                                                 "instance_variable_get",
                                                 "instance_variable_set",
                                                 "is_a?",
                                                 "kind_of?",
                                                 "method",
                                                 "methods",
                                                 "private_methods",
                                                 "protected_methods",
                                                 "public_methods",
                                                 "remove_instance_variable",
                                                 "respond_to?",
                                                 "singleton_methods"};
    QTest::newRow("core ObjectSpace#") << core << "ObjectSpace"
                                       << "#"
                                       << QStringList{"_id2ref", "define_finalizer", "each_object",
                                                      "undefine_finalizer"};
    QTest::newRow("core Precision#") << core << "Precision"
                                     << "#" << QStringList{"prec"};
    QTest::newRow("core Proc#") << core << "Proc"
                                << "#" << QStringList{"[]", "call", "new"};
    QTest::newRow("core Process#") << core << "Process"
                                   << "#"
                                   << QStringList{"detach",      "egid=",      "euid=",   "exit!",       "getpgid",
                                                  "getpriority", "getrlimit",  "gid=",    "groups=",     "initgroups",
                                                  "kill",        "maxgroups=", "setpgid", "setpriority", "setrlimit",
                                                  "uid=",        "wait",       "waitpid", "wait2",       "waitpid2"};
    QTest::newRow("core Range#") << core << "Range"
                                 << "#" << QStringList{"eql?", "===", "include?", "member?", "new", "step"};
    QTest::newRow("core Regexp#") << core << "Regexp"
                                  << "#" << QStringList{"new",        "==", "eql?",  "escape", "quote",
                                                        "last_match", "=~", "match", "union"};
    QTest::newRow("core Signal#") << core << "Signal"
                                  << "#" << QStringList{"trap"};
    QTest::newRow("core String#") << core << "String"
                                  << "#" << QStringList{"casecmp",  "center",
                                                        "chomp!",   "chomp",
                                                        "<<",       "concat",
                                                        "count",    "crypt",
                                                        "delete!",  "delete",
                                                        "each",     "each_line",
                                                        "eql?",     "gsub!",
                                                        "gsub",     "include?",
                                                        "index",    "insert",
                                                        "ljust",    "match",
                                                        "new",      "initialize_copy",
                                                        "replace",  "rindex",
                                                        "rjust",    "scan",
                                                        "slice!",   "[]",
                                                        "slice",    "split",
                                                        "squeeze!", "squeeze",
                                                        "sub!",     "sub",
                                                        "sum",      "to_i",
                                                        "tr!",      "tr",
                                                        "tr_s!",    "tr_s",
                                                        "unpack",   "upto"};
    QTest::newRow("core Struct#") << core << "Struct"
                                  << "#" << QStringList{"new", "select", "values_at"};
    QTest::newRow("core Symbol#") << core << "Symbol"
                                  << "#" << QStringList{"==="};
    QTest::newRow("core SystemCallError#") << core << "SystemCallError"
                                           << "#" << QStringList{"new"};
    QTest::newRow("core SystemExit#") << core << "SystemExit"
                                      << "#" << QStringList{"new"};
    QTest::newRow("core Thread#")
        << core << "Thread"
        << "#" << QStringList{"abort_on_exception=", "critical=", "fork", "start", "join", "key?", "kill", "new",
                              "priority=",           "raise"};
    QTest::newRow("core ThreadGroup#") << core << "ThreadGroup"
                                       << "#" << QStringList{"add"};
    QTest::newRow("core Time#") << core << "Time"
                                << "#" << QStringList{"_dump", "_load", "at",     "eql?", "gm",
                                                      "utc",   "local", "mktime", "now",  "strftime"};
    QTest::newRow("core UnboundMethod#") << core << "UnboundMethod"
                                         << "#" << QStringList{"bind"};
    QTest::newRow("game Audio.") << game << "Audio"
                                 << "." << QStringList{"bgm_fade", "bgm_play", "bgs_fade", "bgs_play",
                                                       "me_fade",  "me_play",  "se_play"};
    QTest::newRow("game Bitmap#") << game << "Bitmap"
                                  << "#" << QStringList{"blt",        "draw_text", "fill_rect",   "get_pixel",
                                                        "hue_change", "set_pixel", "stretch_blt", "text_size"};
    QTest::newRow("game Bitmap.") << game << "Bitmap"
                                  << "." << QStringList{"new"};
    QTest::newRow("game Color#") << game << "Color"
                                 << "#" << QStringList{"set"};
    QTest::newRow("game Color.") << game << "Color"
                                 << "." << QStringList{"new"};
    QTest::newRow("game Font.") << game << "Font"
                                << "." << QStringList{"exist?", "new"};
    QTest::newRow("game Kernel.") << game << "Kernel"
                                  << "." << QStringList{"load_data", "save_data"};
    QTest::newRow("game Plane.") << game << "Plane"
                                 << "." << QStringList{"new"};
    QTest::newRow("game RPG::MoveCommand.") << game << "RPG::MoveCommand"
                                            << "." << QStringList{"new"};
    QTest::newRow("game Graphics.") << game << "Graphics"
                                    << "." << QStringList{"transition"};
    QTest::newRow("game Input.") << game << "Input"
                                 << "." << QStringList{"press?", "repeat?", "trigger?"};
    QTest::newRow("game RPG::AudioFile.") << game << "RPG::AudioFile"
                                          << "." << QStringList{"new"};
    QTest::newRow("game RPG::Cache.") << game << "RPG::Cache"
                                      << "." << QStringList{"animation",   "autotile", "battleback", "battler",
                                                            "character",   "fog",      "gameover",   "icon",
                                                            "load_bitmap", "panorama", "picture",    "tile",
                                                            "tileset",     "title",    "windowskin"};
    QTest::newRow("game RPG::Event.") << game << "RPG::Event"
                                      << "." << QStringList{"new"};
    QTest::newRow("game RPG::EventCommand.") << game << "RPG::EventCommand"
                                             << "." << QStringList{"new"};
    QTest::newRow("game RPG::Map.") << game << "RPG::Map"
                                    << "." << QStringList{"new"};
    QTest::newRow("game RPG::Sprite#") << game << "RPG::Sprite"
                                       << "#"
                                       << QStringList{"animation", "animation_process_timing", "animation_set_sprites",
                                                      "damage",    "loop_animation",           "x=",
                                                      "y="};
    QTest::newRow("game RPG::Sprite.") << game << "RPG::Sprite"
                                       << "." << QStringList{"new"};
    QTest::newRow("game RPG::Weather#") << game << "RPG::Weather"
                                        << "#" << QStringList{"max=", "ox=", "oy=", "type="};
    QTest::newRow("game RPG::Weather.") << game << "RPG::Weather"
                                        << "." << QStringList{"new"};
    QTest::newRow("game Rect#") << game << "Rect"
                                << "#" << QStringList{"set"};
    QTest::newRow("game Rect.") << game << "Rect"
                                << "." << QStringList{"new"};
    QTest::newRow("game Sprite#") << game << "Sprite"
                                  << "#" << QStringList{"flash"};
    QTest::newRow("game Sprite.") << game << "Sprite"
                                  << "." << QStringList{"new"};
    QTest::newRow("game Table#") << game << "Table"
                                 << "#" << QStringList{"resize"};
    QTest::newRow("game Table.") << game << "Table"
                                 << "." << QStringList{"new"};
    QTest::newRow("game Tilemap#") << game << "Tilemap"
                                   << "#" << QStringList{"autotiles"};
    QTest::newRow("game Tilemap.") << game << "Tilemap"
                                   << "." << QStringList{"new"};
    QTest::newRow("game Tone#") << game << "Tone"
                                << "#" << QStringList{"set"};
    QTest::newRow("game Tone.") << game << "Tone"
                                << "." << QStringList{"new"};
    QTest::newRow("game Viewport#") << game << "Viewport"
                                    << "#" << QStringList{"flash"};
    QTest::newRow("game Viewport.") << game << "Viewport"
                                    << "." << QStringList{"new"};
    QTest::newRow("game Window.") << game << "Window"
                                  << "." << QStringList{"new"};
  }
  void ownersAndMethods() {
    QFETCH(QString, which);
    QFETCH(QString, owner);
    QFETCH(QString, sep);
    QFETCH(QStringList, methods);
    QSet<QString> found;
    for (const QString& line : list(which)) {
      Entry e;
      if (parse(line, &e) && e.owner == owner && e.sep == sep) found.insert(e.method);
    }
    QStringList got(found.begin(), found.end()), expected = methods;
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
  }

  // No entry has an owner outside the table above.
  void noOtherOwners_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("owners");
    QTest::newRow("core") << core << QStringList{"Array",         "Bignum",
                                                 "Class",         "Comparable",
                                                 "Continuation",  "Dir",
                                                 "Enumerable",    "Exception",
                                                 "File",          "FileTest",
                                                 "Fixnum",        "Float",
                                                 "Hash",          "IO",
                                                 "Integer",       "Kernel",
                                                 "Marshal",       "MatchData",
                                                 "Math",          "Method",
                                                 "Module",        "Zlib::Deflate",
                                                 "Zlib::Inflate", "NameError",
                                                 "NoMethodError", "Numeric",
                                                 "Object",        "ObjectSpace",
                                                 "Precision",     "Proc",
                                                 "Process",       "Range",
                                                 "Regexp",        "Signal",
                                                 "String",        "Struct",
                                                 "Symbol",        "SystemCallError",
                                                 "SystemExit",    "Thread",
                                                 "ThreadGroup",   "Time",
                                                 "UnboundMethod"};
    QTest::newRow("game") << game
                          << QStringList{"Audio.",
                                         "Bitmap#",
                                         "Bitmap.",
                                         "Color#",
                                         "Color.",
                                         "Font.",
                                         "Graphics.",
                                         "Input.",
                                         "Kernel.",
                                         "Plane.",
                                         "RPG::MoveCommand.",
                                         "RPG::AudioFile.",
                                         "RPG::Cache.",
                                         "RPG::Event.",
                                         "RPG::EventCommand.",
                                         "RPG::Map.",
                                         "RPG::Sprite#",
                                         "RPG::Sprite.",
                                         "RPG::Weather#",
                                         "RPG::Weather.",
                                         "Rect#",
                                         "Rect.",
                                         "Sprite#",
                                         "Sprite.",
                                         "Table#",
                                         "Table.",
                                         "Tilemap#",
                                         "Tilemap.",
                                         "Tone#",
                                         "Tone.",
                                         "Viewport#",
                                         "Viewport.",
                                         "Window."};
  }
  void noOtherOwners() {
    QFETCH(QString, which);
    QFETCH(QStringList, owners);
    const QSet<QString> known(owners.begin(), owners.end());
    for (const QString& line : list(which)) {
      Entry e;
      QVERIFY(parse(line, &e));
      const QString key = which == core ? e.owner : e.owner + e.sep;
      QVERIFY2(known.contains(key), qPrintable(line));
    }
  }

  // How many forms a name has: the entries a tip can show for it.
  void formsPerName_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("forms");
    QTest::newRow("core new") << core << "new" << 23;
    QTest::newRow("core slice") << core << "slice" << 18;
    QTest::newRow("core eql?") << core << "eql?" << 14;
    QTest::newRow("core gsub") << core << "gsub" << 2;
    QTest::newRow("core at") << core << "at" << 3;
    QTest::newRow("core first") << core << "first" << 1;
    QTest::newRow("core center") << core << "center" << 1;
    QTest::newRow("game new") << game << "new" << 20;
    QTest::newRow("game draw_text") << game << "draw_text" << 2;
    QTest::newRow("game set") << game << "set" << 3;
    QTest::newRow("game bgm_play") << game << "bgm_play" << 1;
    QTest::newRow("game gsub") << game << "gsub" << 0;
  }
  void formsPerName() {
    QFETCH(QString, which);
    QFETCH(QString, name);
    QFETCH(int, forms);
    int n = 0;
    for (const QString& line : list(which))
      if (tipName(line) == name) ++n;
    QCOMPARE(n, forms);
  }

  void rowsWithFixedText_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("row");
    QTest::newRow("Time.at object") << core << "at( aTime )\t Time#at  => time";
    QTest::newRow("Time.at seconds") << core << "at( seconds [, microseconds] )\t Time#at  => time";
    QTest::newRow("Array#at") << core << "at(index)\t Array#at  => obj  or nil";
    QTest::newRow("String#gsub") << core << "gsub(pattern, replacement)\t String#gsub  => new_str";
    QTest::newRow("String#gsub block") << core << "gsub(pattern) {|match| block }\t String#gsub  => new_str";
    QTest::newRow("Array#first") << core << "first\t Array#first  => obj or nil";
    QTest::newRow("Continuation#call") << core << "call(args, ...)\t Continuation#call";
    QTest::newRow("Thread#critical=") << core << "critical= boolean\t Thread#critical=  => true or false";
    QTest::newRow("Array#fill block") << core << "fill {|index| block }\t Array#fill  => array";
    QTest::newRow("Bitmap#draw_text") << game << "draw_text(x, y, width, height, str[, align])\t Bitmap#draw_text";
    QTest::newRow("Audio.bgm_play") << game << "bgm_play(filename[, volume[, pitch]])\t Audio.bgm_play";
    QTest::newRow("Rect.new") << game << "new(x, y, width, height)\t Rect.new  => aRect";
  }
  void rowsWithFixedText() {
    QFETCH(QString, which);
    QFETCH(QString, row);
    QVERIFY2(list(which).contains(row), qPrintable(row));
  }

  // Stored in the list's own order, which the instances keep.
  void storedSortedWithoutDuplicates_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("core") << core;
    QTest::newRow("game") << game;
  }
  void storedSortedWithoutDuplicates() {
    QFETCH(QString, which);
    const QStringList lines = list(which);
    for (int i = 1; i < lines.size(); ++i)
      QVERIFY2(TSciCallTips::ApiLess(lines[i - 1], lines[i]), qPrintable(lines[i - 1] + " / " + lines[i]));
    std::unique_ptr<TSciCallTips> tips(
        NewCallTips("t", which == core ? CallTipLists::CoreLib : CallTipLists::RGSS, nullptr));
    QCOMPARE(tips->ApiStrings(), lines);
  }

  // The order decides which form shows first.
  void orderOfForms_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("then");
    QTest::newRow("gsub block first") << "gsub(pattern) {|match| block }\t"
                                      << "gsub(pattern, replacement)\t";
    QTest::newRow("Time.at object first") << "at( aTime )\t"
                                          << "at( seconds [, microseconds] )\t";
    QTest::newRow("first without list") << "first\t"
                                        << "first(n)\t";
    QTest::newRow("case ignored") << "Slice(a)"
                                  << "slice(b)";
    QTest::newRow("bang before list") << "slice!(x)"
                                      << "slice(x)";
  }
  void orderOfForms() {
    QFETCH(QString, first);
    QFETCH(QString, then);
    QVERIFY(TSciCallTips::ApiLess(first, then));
    QVERIFY(!TSciCallTips::ApiLess(then, first));
  }

  void setKeepsOrderAndDropsDuplicates() {
    TSciCallTips tips;
    tips.SetApiStrings({"b(x)", "A(x)", "a(x)", "c(x)", "B(x)"});
    QCOMPARE(tips.ApiStrings(), QStringList({"A(x)", "b(x)", "c(x)"}));
  }
};

SCRIVEL_TEST_MAIN(TestCallTipLists)
#include "test_calltip_lists.moc"
