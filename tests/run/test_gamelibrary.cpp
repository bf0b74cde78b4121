// The stand-in game library: what scripts find when they run. Evaluated here into
// the test's own interpreter, as the runner evaluates it into its own.
#include <QDir>
#include <QTemporaryDir>

#include "RubyLiterals.h"
#include "TestMain.h"
#include "run/GameLibrary.h"
#include "store/RubyEval.h"

namespace {

// Helpers evaluated once, after the library: a structural description of any
// value (objects by class and instance variables, so two defaults compare without
// an ==), and the calls a block makes to one method, with their arguments.
const char* kHelpers = R"RUBY(
def __describe(v)
  case v
  when nil, true, false, Integer, Float, String, Symbol then v.inspect
  when Array then '[' + v.map { |e| __describe(e) }.join(', ') + ']'
  when Hash then '{' + v.map { |k, e| __describe(k) + '=>' + __describe(e) }.join(', ') + '}'
  else v.class.name + '(' + v.instance_variables.map { |n| n.to_s + '=' + __describe(v.instance_variable_get(n)) }.join(', ') + ')'
  end
end

def __calls(klass, name)
  seen = []
  tp = TracePoint.new(:call) do |t|
    if t.defined_class == klass && t.method_id == name
      seen << [t.self, t.parameters.map { |_, n| t.binding.local_variable_get(n) }]
    end
  end
  tp.enable { yield }
  seen
end

# Every attribute of the row as name => [value, value of a second construction].
def __check_data_class(path, params, args, pairs)
  klass = Object.const_get(path)
  a = eval("#{path}.new(#{args})")
  b = eval("#{path}.new(#{args})")
  names = pairs.map { |n, _| n }
  problems = []
  got = a.instance_variables.map { |n| n.to_s.sub('@', '') }
  problems << "attributes #{got.inspect}, expected #{names.inspect}" if got != names
  scope = eval("lambda { |#{params}| binding }").call(*eval("[#{args}]"))
  pairs.each do |name, expr|
    unless klass.public_method_defined?(name) && klass.public_method_defined?(name + '=')
      problems << "#{name}: no reader and writer"
      next
    end
    want = __describe(scope.eval(expr))
    have = __describe(a.send(name))
    problems << "#{name}: #{have}, expected #{want}" if have != want
    v = a.send(name)
    shared = !(v.nil? || v == true || v == false || v.is_a?(Numeric) || v.is_a?(Symbol)) && v.equal?(b.send(name))
    problems << "#{name}: one object shared by two constructions" if shared
  end
  problems.join("\n")
end
)RUBY";

}  // namespace

class TestGameLibrary : public QObject {
  Q_OBJECT
  TRubyEval ruby;

  // The inspect text of an expression, or the error.
  QByteArray inspect(const QByteArray& expr) {
    EvalValue v = ruby.EvalString("(" + expr + ").inspect");
    return ruby.Succeeded() ? v.toBytes() : "error: " + ruby.ErrorMessage();
  }

 private slots:
  void initTestCase() {
    QByteArray error;
    QVERIFY2(GameLibrary::Load(&error), error.constData());
    ruby.EvalString(kHelpers);
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
  }

  void partsBuildOnEachOther() {
    // The RPG part builds on the library's classes, and each part is named in
    // backtraces by its file.
    QCOMPARE(ruby.EvalString("RPG::Sprite.superclass == ::Sprite && RPG::Weather.new.is_a?(RPG::Weather)").toBool(),
             true);
    QCOMPARE(inspect("begin; Rect.new; rescue ArgumentError => e; e.backtrace_locations.first.path; end"),
             QByteArray("\"rgss.rb\""));
  }

  void neutralValues_data() {
    QTest::addColumn<QByteArray>("expr");
    QTest::addColumn<QByteArray>("expected");
    auto row = [](const char* e, const char* want) { QTest::newRow(e) << QByteArray(e) << QByteArray(want); };
    row("Input::C", "13");
    row("[Input::DOWN, Input::LEFT, Input::RIGHT, Input::UP]", "[2, 4, 6, 8]");
    row("[Input::A, Input::B, Input::X, Input::Y, Input::Z, Input::L, Input::R]", "[11, 12, 14, 15, 16, 17, 18]");
    row("[Input::SHIFT, Input::CTRL, Input::ALT, Input::F5, Input::F6, Input::F7, Input::F8, Input::F9]",
        "[21, 22, 23, 25, 26, 27, 28, 29]");
    row("[Input.press?(Input::C), Input.trigger?(13), Input.repeat?(2), Input.dir4, Input.dir8, Input.update]",
        "[false, false, false, 0, 0, nil]");
    row("[Graphics.frame_rate, Graphics.frame_count]", "[40, 0]");
    row("[Graphics.update, Graphics.freeze, Graphics.transition, Graphics.frame_reset, Graphics.frame_count]",
        "[nil, nil, nil, nil, 0]");
    row("[Font.default_name, Font.default_size, Font.default_bold, Font.default_italic]",
        "[\"Arial\", 22, false, false]");
    row("__describe(Font.default_color)", "\"Color(@red=255, @green=255, @blue=255, @alpha=255)\"");
    row("f = Font.new; [f.name, f.size, f.bold, f.italic, f.color.equal?(Font.default_color)]",
        "[\"Arial\", 22, false, false, true]");
    row("f = Font.new('Times', 12); [f.name, f.size, Font.exist?('Arial')]", "[\"Times\", 12, false]");
    row("Font.new.color.equal?(Font.new.color)", "true");
    row("Bitmap.new(640, 480).width", "0");
    row("b = Bitmap.new('Graphics/Pictures/x'); [b.height, b.disposed?, b.dispose]", "[0, true, nil]");
    // A text's size as a rectangle: the font's size high, half of it wide per character.
    row("__describe(Bitmap.new(1, 1).text_size('abcd'))", "\"Rect(@x=0, @y=0, @width=44, @height=22)\"");
    row("b = Bitmap.new(1, 1); b.font.size = 30; __describe(b.text_size(12))",
        "\"Rect(@x=0, @y=0, @width=30, @height=30)\"");
    row("__describe([Bitmap.new(1, 1).rect, Bitmap.new(1, 1).get_pixel(0, 0)])",
        "\"[Rect(@x=0, @y=0, @width=0, @height=0), Color(@red=0, @green=0, @blue=0, @alpha=255)]\"");
    row("Bitmap.new(1, 1).font.class", "Font");
    row("Color.new(1, 2, 3).alpha", "255");
    row("c = Color.new(1, 2, 3); c.set(9, 9, 9); [c.red, c.green, c.blue]", "[1, 2, 3]");
    row("t = Tone.new(1, 2, 3); t.set(9, 9, 9); [t.red, t.gray]", "[1, 0]");
    row("r = Rect.new(1, 2, 3, 4); r.set(0, 0, 0, 0); [r.x, r.y, r.width, r.height]", "[1, 2, 3, 4]");
    row("t = Table.new(10); t[5] = 7; t[5]", "0");
    row("t = Table.new(2, 3, 4); t.resize(5); [t.xsize, t.ysize, t.zsize, t[1, 1, 1]]", "[0, 0, 0, 0]");
    row("RGSSError.superclass", "StandardError");
    row("v = Viewport.new(1, 2, 3, 4); __describe([v.rect, v.visible, v.z, v.ox, v.oy, v.color, v.tone, v.disposed?])",
        "\"[Rect(@x=0, @y=0, @width=0, @height=0), false, 0, 0, 0, Color(@red=0, @green=0, @blue=0, @alpha=0), "
        "Tone(@red=0, @green=0, @blue=0, @gray=0), true]\"");
    row("s = Sprite.new(Viewport.new(Rect.new(0, 0, 1, 1))); [s.viewport, s.visible, s.x, s.zoom_x, s.angle, s.mirror, "
        "s.opacity, s.disposed?]",
        "[nil, false, 0, 1.0, 0, false, 255, true]");
    row("s = Sprite.new; __describe([s.color, s.tone, s.src_rect])",
        "\"[Color(@red=0, @green=0, @blue=0, @alpha=0), Tone(@red=0, @green=0, @blue=0, @gray=0), "
        "Rect(@x=0, @y=0, @width=0, @height=0)]\"");
    row("p = Plane.new(Viewport.new(0, 0, 1, 1)); [p.viewport, p.visible, p.z, p.zoom_y, p.opacity, p.blend_type]",
        "[nil, false, 0, 1.0, 255, 0]");
    row("p = Plane.new; __describe([p.color, p.tone])",
        "\"[Color(@red=0, @green=0, @blue=0, @alpha=0), Tone(@red=0, @green=0, @blue=0, @gray=0)]\"");
    row("t = Tilemap.new; [t.viewport, t.autotiles, t.map_data.class, t.priorities.equal?(t.flash_data), t.visible, "
        "t.ox]",
        "[nil, [], Table, false, false, 0]");
    row("w = Window.new; [w.viewport, w.stretch, w.x, w.width, w.opacity, w.back_opacity, w.contents_opacity, "
        "w.active, w.disposed?]",
        "[nil, true, 0, 0, 255, 255, 255, nil, true]");
    row("__describe(Window.new.cursor_rect)", "\"Rect(@x=0, @y=0, @width=0, @height=0)\"");
    row("r = Rect.new(1, 2, 3, 4); [r.empty.equal?(r), r.x, r.y, r.width, r.height]", "[true, 0, 0, 0, 0]");
    row("[Hangup.superclass, Hangup.ancestors.include?(StandardError)]", "[Exception, false]");
    row("w = Win32API.new('user32', 'GetSystemMetrics', 'I', 'I'); [w.call(0), w.Call(1), w.call]", "[0, 0, 0]");
    row("Zlib::Inflate.inflate(Zlib::Deflate.deflate('zipped'))", "\"zipped\"");
    row("RPG::AudioFile.new.then { |a| [a.name, a.volume, a.pitch] }", "[\"\", 100, 100]");
    row("Audio.se_play('Audio/SE/001-System01')", "nil");
    row("[Audio.bgm_play('a', 80, 100), Audio.bgm_stop, Audio.bgs_fade(10), Audio.me_stop]", "[nil, nil, nil, nil]");
    row("RPG::Troop.new.pages.map { |p| p.class }", "[RPG::Troop::Page]");
    row("RPG::Actor.new.final_level", "99");
  }
  void neutralValues() {
    QFETCH(QByteArray, expr);
    QFETCH(QByteArray, expected);
    QCOMPARE(inspect(expr), expected);
  }

  // What the game hands out as objects can be configured as in the game; every
  // object has its own.
  void objectsWhereTheGameHasThem() {
    for (const char* expr :
         {"Sprite.new.color.set(0, 0, 0, 0)", "Sprite.new.tone.set(1, 1, 1)", "Sprite.new.src_rect.set(0, 0, 32, 32)",
          "Window.new.cursor_rect.set(0, 0, 1, 1)", "Window.new.cursor_rect.empty",
          "Viewport.new(0, 0, 1, 1).tone.set(0, 0, 0)", "Viewport.new(0, 0, 1, 1).color.alpha",
          "Plane.new.color.set(1, 1, 1)", "Plane.new.tone.gray", "Bitmap.new(1, 1).text_size('x').width"}) {
      ruby.EvalString(expr);
      QVERIFY2(ruby.Succeeded(), (QByteArray(expr) + ": " + ruby.ErrorMessage()).constData());
    }
    QCOMPARE(inspect("a = Sprite.new; b = Sprite.new; [a.color.equal?(b.color), a.tone.equal?(b.tone), "
                     "Window.new.cursor_rect.equal?(Window.new.cursor_rect)]"),
             QByteArray("[false, false, false]"));
  }

  // The game's data files hold colours, tones and tables in the game's own form;
  // they load into the stand-in classes and save back the same bytes.
  void dataFileForms_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("dumped");  // an expression for the bytes after the class name
    QTest::addColumn<QByteArray>("loaded");  // true of the value loaded back, l
    QTest::newRow("colour") << QByteArray("Color.new(255, 128, 0.5, 64)")
                            << QByteArray("[255.0, 128.0, 0.5, 64.0].pack('E4')")
                            << QByteArray("[l.red, l.green, l.blue, l.alpha] == [255, 128, 0.5, 64]");
    QTest::newRow("tone") << QByteArray("Tone.new(-255, 0, 17, 255)")
                          << QByteArray("[-255.0, 0.0, 17.0, 255.0].pack('E4')")
                          << QByteArray("[l.red, l.green, l.blue, l.gray] == [-255, 0, 17, 255]");
    QTest::newRow("made table") << QByteArray("Table.new(3, 2)") << QByteArray("[1, 0, 1, 1, 0].pack('V5')")
                                << QByteArray("l.is_a?(Table) && l[1, 1] == 0");
  }
  void dataFileForms() {
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, dumped);
    QFETCH(QByteArray, loaded);
    const QByteArray klass = value.left(value.indexOf('.'));
    QCOMPARE(inspect("d = " + dumped + "; Marshal.dump(" + value + ") == \"\\x04\\bu\" + Marshal.dump(:" + klass +
                     ")[2..] + [d.size + 5].pack('C') + d"),
             QByteArray("true"));
    QCOMPARE(inspect("l = Marshal.load(Marshal.dump(" + value + ")); " + loaded), QByteArray("true"));
  }

  void tableFromTheGameKeepsItsBytes() {
    // A 3 by 1 table of 7, 8, 9 as the game writes it: loaded, it saves the same.
    const QByteArray expr =
        "bytes = [2, 3, 1, 1, 3].pack('V5') + [7, 8, 9].pack('v3'); "
        "file = \"\\x04\\bu:\\x0ATable\" + [bytes.size + 5].pack('C') + bytes; "
        "t = Marshal.load(file); [t.class, Marshal.dump(t) == file, Marshal.dump([t, t]).size < 2 * file.size]";
    QCOMPARE(inspect(expr), QByteArray("[Table, true, true]"));
  }

  // Parameter counts: required .. required + optional. A call outside them fails.
  void signatures_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("least");
    QTest::addColumn<int>("most");
    auto row = [](const char* m, int least, int most) { QTest::newRow(m) << QByteArray(m) << least << most; };
    for (const char* m :
         {"Audio.method(:bgm_play)", "Audio.method(:bgs_play)", "Audio.method(:me_play)", "Audio.method(:se_play)"})
      row(m, 1, 3);
    for (const char* m :
         {"Audio.method(:bgm_stop)", "Audio.method(:bgs_stop)", "Audio.method(:me_stop)", "Audio.method(:se_stop)",
          "Graphics.method(:update)", "Graphics.method(:freeze)", "Graphics.method(:frame_reset)",
          "Input.method(:update)", "Input.method(:dir4)", "Input.method(:dir8)", "Bitmap.instance_method(:clear)"})
      row(m, 0, 0);
    for (const char* m :
         {"Audio.method(:bgm_fade)", "Audio.method(:bgs_fade)", "Audio.method(:me_fade)", "Input.method(:press?)",
          "Input.method(:trigger?)", "Input.method(:repeat?)", "Font.method(:exist?)",
          "Bitmap.instance_method(:hue_change)", "Bitmap.instance_method(:text_size)", "method(:load_data)"})
      row(m, 1, 1);
    row("method(:save_data)", 2, 2);
    row("Win32API.instance_method(:initialize)", 4, 4);
    row("Rect.instance_method(:empty)", 0, 0);
    for (const char* m :
         {"Color.method(:_load)", "Tone.method(:_load)", "Table.method(:_load)", "Color.instance_method(:_dump)",
          "Tone.instance_method(:_dump)", "Table.instance_method(:_dump)"})
      row(m, 1, 1);
    row("Graphics.method(:transition)", 0, 3);
    row("Bitmap.instance_method(:initialize)", 1, 2);
    row("Bitmap.instance_method(:blt)", 4, 5);
    row("Bitmap.instance_method(:stretch_blt)", 3, 4);
    row("Bitmap.instance_method(:fill_rect)", 2, 5);
    row("Bitmap.instance_method(:draw_text)", 2, 6);
    row("Bitmap.instance_method(:get_pixel)", 2, 2);
    row("Bitmap.instance_method(:set_pixel)", 3, 3);
    row("Color.instance_method(:initialize)", 3, 4);
    row("Color.instance_method(:set)", 3, 4);
    row("Tone.instance_method(:initialize)", 3, 4);
    row("Tone.instance_method(:set)", 3, 4);
    row("Rect.instance_method(:initialize)", 4, 4);
    row("Rect.instance_method(:set)", 4, 4);
    row("Font.instance_method(:initialize)", 0, 2);
    row("Table.instance_method(:initialize)", 1, 3);
    row("Table.instance_method(:resize)", 1, 3);
    row("Table.instance_method(:[])", 1, 3);
    row("Table.instance_method(:[]=)", 1, 4);
    row("Viewport.instance_method(:initialize)", 1, 4);
    row("Viewport.instance_method(:flash)", 2, 2);
    row("Sprite.instance_method(:flash)", 2, 2);
    for (const char* m : {"Sprite.instance_method(:initialize)", "Plane.instance_method(:initialize)",
                          "Tilemap.instance_method(:initialize)", "Window.instance_method(:initialize)",
                          "RPG::Weather.instance_method(:initialize)", "RPG::Sprite.instance_method(:initialize)"})
      row(m, 0, 1);
    row("RPG::AudioFile.instance_method(:initialize)", 0, 3);
    row("RPG::EventCommand.instance_method(:initialize)", 0, 3);
    row("RPG::MoveCommand.instance_method(:initialize)", 0, 2);
    row("RPG::Event.instance_method(:initialize)", 2, 2);
    row("RPG::Map.instance_method(:initialize)", 2, 2);
    row("RPG::Cache.method(:load_bitmap)", 2, 3);
    for (const char* m : {"animation", "battler", "character", "fog", "panorama"})
      row(QByteArray("RPG::Cache.method(:" + QByteArray(m) + ")").constData(), 2, 2);
    for (const char* m : {"autotile", "battleback", "gameover", "icon", "picture", "tileset", "title", "windowskin"})
      row(QByteArray("RPG::Cache.method(:" + QByteArray(m) + ")").constData(), 1, 1);
    row("RPG::Cache.method(:tile)", 3, 3);
    row("RPG::Cache.method(:clear)", 0, 0);
    row("RPG::Sprite.instance_method(:damage)", 2, 2);
    row("RPG::Sprite.instance_method(:animation)", 2, 2);
    row("RPG::Sprite.instance_method(:loop_animation)", 1, 1);
    row("RPG::Sprite.instance_method(:animation_set_sprites)", 3, 3);
    row("RPG::Sprite.instance_method(:animation_process_timing)", 2, 2);
  }
  void signatures() {
    QFETCH(QByteArray, method);
    QFETCH(int, least);
    QFETCH(int, most);
    const QByteArray counts =
        inspect("ps = " + method +
                ".parameters.map(&:first); [ps.count(:req), ps.count(:req) + ps.count(:opt), ps - [:req, :opt]]");
    QCOMPARE(counts, QByteArray("[" + QByteArray::number(least) + ", " + QByteArray::number(most) + ", []]"));
  }

  void wrongArgumentCountsFail() {
    for (const char* expr : {"Audio.bgm_play", "Audio.bgm_play('a', 1, 2, 3)", "Audio.bgm_stop(1)", "Color.new(1, 2)",
                             "Rect.new(1, 2, 3)", "Graphics.transition(1, 2, 3, 4)", "RPG::Event.new(1)",
                             "RPG::Actor.new(1)", "Win32API.new('user32', 'MessageBox')", "RPG::Skill.new(1)"}) {
      ruby.EvalString(expr);
      QVERIFY2(!ruby.Succeeded(), expr);
      QVERIFY2(ruby.ErrorMessage().contains("wrong number of arguments"), ruby.ErrorMessage().constData());
    }
  }

  // Every data class: its attributes in the order construction assigns them, each
  // with a reader and a writer and its default (an expression that may name a
  // constructor parameter), and new objects for every construction.
  void dataClasses_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("args");
    QTest::addColumn<QByteArray>("attributes");
    auto row = [](const char* tag, const char* path, const char* params, const char* args, const char* attrs) {
      QTest::newRow(tag) << QByteArray(path) << QByteArray(params) << QByteArray(args) << QByteArray(attrs);
    };
    auto plain = [&](const char* path, const char* attrs) { row(path, path, "", "", attrs); };
    plain("RPG::Actor",
          "id 0; name ''; class_id 1; initial_level 1; final_level 99; exp_basis 30; exp_inflation 30; "
          "character_name ''; character_hue 0; battler_name ''; battler_hue 0; parameters Table.new(6,100); "
          "weapon_id 0; armor1_id 0; armor2_id 0; armor3_id 0; armor4_id 0; weapon_fix false; armor1_fix false; "
          "armor2_fix false; armor3_fix false; armor4_fix false");
    plain("RPG::Animation",
          "id 0; name ''; animation_name ''; animation_hue 0; position 1; frame_max 1; "
          "frames [RPG::Animation::Frame.new]; timings []");
    plain("RPG::Animation::Frame", "cell_max 0; cell_data Table.new(0, 0)");
    plain("RPG::Animation::Timing",
          "frame 0; se RPG::AudioFile.new('', 80); flash_scope 0; flash_color Color.new(255,255,255,255); "
          "flash_duration 5; condition 0");
    plain("RPG::Armor",
          "id 0; name ''; icon_name ''; description ''; kind 0; auto_state_id 0; price 0; pdef 0; mdef 0; eva 0; "
          "str_plus 0; dex_plus 0; agi_plus 0; int_plus 0; guard_element_set []; guard_state_set []");
    row("RPG::AudioFile defaults", "RPG::AudioFile", "name = '', volume = 100, pitch = 100", "",
        "name name; volume volume; pitch pitch");
    row("RPG::AudioFile given", "RPG::AudioFile", "name = '', volume = 100, pitch = 100", "'001-Battle01', 80, 90",
        "name name; volume volume; pitch pitch");
    plain("RPG::Class",
          "id 0; name ''; position 0; weapon_set []; armor_set []; element_ranks Table.new(1); "
          "state_ranks Table.new(1); learnings []");
    plain("RPG::Class::Learning", "level 1; skill_id 1");
    plain("RPG::CommonEvent", "id 0; name ''; trigger 0; switch_id 1; list [RPG::EventCommand.new]");
    plain("RPG::Enemy",
          "id 0; name ''; battler_name ''; battler_hue 0; maxhp 500; maxsp 500; str 50; dex 50; agi 50; int 50; "
          "atk 100; pdef 100; mdef 100; eva 0; animation1_id 0; animation2_id 0; element_ranks Table.new(1); "
          "state_ranks Table.new(1); actions [RPG::Enemy::Action.new]; exp 0; gold 0; item_id 0; weapon_id 0; "
          "armor_id 0; treasure_prob 100");
    plain("RPG::Enemy::Action",
          "kind 0; basic 0; skill_id 1; condition_turn_a 0; condition_turn_b 1; condition_hp 100; "
          "condition_level 1; condition_switch_id 0; rating 5");
    row("RPG::Event", "RPG::Event", "x, y", "3, 4", "id 0; name ''; x x; y y; pages [RPG::Event::Page.new]");
    plain("RPG::Event::Page",
          "condition RPG::Event::Page::Condition.new; graphic RPG::Event::Page::Graphic.new; move_type 0; "
          "move_speed 3; move_frequency 3; move_route RPG::MoveRoute.new; walk_anime true; step_anime false; "
          "direction_fix false; through false; always_on_top false; trigger 0; list [RPG::EventCommand.new]");
    plain("RPG::Event::Page::Condition",
          "switch1_valid false; switch2_valid false; variable_valid false; self_switch_valid false; switch1_id 1; "
          "switch2_id 1; variable_id 1; variable_value 0; self_switch_ch \"A\"");
    plain("RPG::Event::Page::Graphic",
          "tile_id 0; character_name ''; character_hue 0; direction 2; pattern 0; opacity 255; blend_type 0");
    row("RPG::EventCommand defaults", "RPG::EventCommand", "code = 0, indent = 0, parameters = []", "",
        "code code; indent indent; parameters parameters");
    row("RPG::EventCommand given", "RPG::EventCommand", "code = 0, indent = 0, parameters = []", "101, 1, ['Hi']",
        "code code; indent indent; parameters parameters");
    plain("RPG::Item",
          "id 0; name ''; icon_name ''; description ''; scope 0; occasion 0; animation1_id 0; animation2_id 0; "
          "menu_se RPG::AudioFile.new('', 80); common_event_id 0; price 0; consumable true; parameter_type 0; "
          "parameter_points 0; recover_hp_rate 0; recover_hp 0; recover_sp_rate 0; recover_sp 0; hit 100; "
          "pdef_f 0; mdef_f 0; variance 0; element_set []; plus_state_set []; minus_state_set []");
    row("RPG::Map", "RPG::Map", "width, height", "20, 15",
        "tileset_id 1; width width; height height; autoplay_bgm false; bgm RPG::AudioFile.new; "
        "autoplay_bgs false; bgs RPG::AudioFile.new('', 80); encounter_list []; encounter_step 30; "
        "data Table.new(width, height, 3); events {}");
    plain("RPG::MapInfo", "name ''; parent_id 0; order 0; expanded false; scroll_x 0; scroll_y 0");
    row("RPG::MoveCommand defaults", "RPG::MoveCommand", "code = 0, parameters = []", "",
        "code code; parameters parameters");
    row("RPG::MoveCommand given", "RPG::MoveCommand", "code = 0, parameters = []", "14, [0, -1]",
        "code code; parameters parameters");
    plain("RPG::MoveRoute", "repeat true; skippable false; list [RPG::MoveCommand.new]");
    plain("RPG::Skill",
          "id 0; name ''; icon_name ''; description ''; scope 0; occasion 1; animation1_id 0; animation2_id 0; "
          "menu_se RPG::AudioFile.new('', 80); common_event_id 0; sp_cost 0; power 0; atk_f 0; eva_f 0; str_f 0; "
          "dex_f 0; agi_f 0; int_f 100; hit 100; pdef_f 0; mdef_f 100; variance 15; element_set []; "
          "plus_state_set []; minus_state_set []");
    plain("RPG::State",
          "id 0; name ''; animation_id 0; restriction 0; nonresistance false; zero_hp false; cant_get_exp false; "
          "cant_evade false; slip_damage false; rating 5; hit_rate 100; maxhp_rate 100; maxsp_rate 100; "
          "str_rate 100; dex_rate 100; agi_rate 100; int_rate 100; atk_rate 100; pdef_rate 100; mdef_rate 100; "
          "eva 0; battle_only true; hold_turn 0; auto_release_prob 0; shock_release_prob 0; "
          "guard_element_set []; plus_state_set []; minus_state_set []");
    QByteArray system =
        "magic_number 0; party_members [1]; elements [nil, '']; switches [nil, '']; variables [nil, '']; "
        "windowskin_name ''; title_name ''; gameover_name ''; battle_transition ''; title_bgm RPG::AudioFile.new; "
        "battle_bgm RPG::AudioFile.new; battle_end_me RPG::AudioFile.new; gameover_me RPG::AudioFile.new; ";
    for (const char* se : {"cursor_se", "decision_se", "cancel_se", "buzzer_se", "equip_se", "shop_se", "save_se",
                           "load_se", "battle_start_se", "escape_se", "actor_collapse_se", "enemy_collapse_se"})
      system += QByteArray(se) + " RPG::AudioFile.new('', 80); ";
    system +=
        "words RPG::System::Words.new; test_battlers []; test_troop_id 1; start_map_id 1; start_x 0; start_y 0; "
        "battleback_name ''; battler_name ''; battler_hue 0; edit_map_id 1";
    row("RPG::System", "RPG::System", "", "", system.constData());
    plain("RPG::System::TestBattler",
          "actor_id 1; level 1; weapon_id 0; armor1_id 0; armor2_id 0; armor3_id 0; armor4_id 0");
    QByteArray words;
    for (const char* w :
         {"gold",   "hp",     "sp",     "str",    "dex",    "agi",    "int",   "atk",   "pdef", "mdef",
          "weapon", "armor1", "armor2", "armor3", "armor4", "attack", "skill", "guard", "item", "equip"})
      words += (words.isEmpty() ? "" : "; ") + QByteArray(w) + " ''";
    row("RPG::System::Words", "RPG::System::Words", "", "", words.constData());
    plain("RPG::Tileset",
          "id 0; name ''; tileset_name ''; autotile_names ['']*7; panorama_name ''; panorama_hue 0; fog_name ''; "
          "fog_hue 0; fog_opacity 64; fog_blend_type 0; fog_zoom 200; fog_sx 0; fog_sy 0; battleback_name ''; "
          "passages Table.new(384); priorities Table.new(384); terrain_tags Table.new(384)");
    plain("RPG::Troop", "id 0; name ''; members []; pages [RPG::Troop::Page.new]");
    plain("RPG::Troop::Member", "enemy_id 1; x 0; y 0; hidden false; immortal false");
    plain("RPG::Troop::Page", "condition RPG::Troop::Page::Condition.new; span 0; list [RPG::EventCommand.new]");
    plain("RPG::Troop::Page::Condition",
          "turn_valid false; enemy_valid false; actor_valid false; switch_valid false; turn_a 0; turn_b 0; "
          "enemy_index 0; enemy_hp 50; actor_id 1; actor_hp 50; switch_id 1");
    plain("RPG::Weapon",
          "id 0; name ''; icon_name ''; description ''; animation1_id 0; animation2_id 0; price 0; atk 0; pdef 0; "
          "mdef 0; str_plus 0; dex_plus 0; agi_plus 0; int_plus 0; element_set []; plus_state_set []; "
          "minus_state_set []");
  }
  void dataClasses() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, args);
    QFETCH(QByteArray, attributes);
    QByteArray pairs = "[";
    for (const QByteArray& item : attributes.split(';')) {
      const QByteArray t = item.trimmed();
      const int space = t.indexOf(' ');
      pairs += "['" + t.left(space) + "', " + QuoteRubyString(t.mid(space + 1)) + "], ";
    }
    pairs += "]";
    const EvalValue problems =
        ruby.EvalString("__check_data_class(" + QuoteRubyString(path) + ", " + QuoteRubyString(params) + ", " +
                        QuoteRubyString(args) + ", " + pairs + ")");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    QVERIFY2(problems.toBytes().isEmpty(), problems.toBytes().constData());
  }

  void nestedClassesLiveInsideTheirOwners() {
    QCOMPARE(inspect("[RPG::Event::Page::Condition, RPG::Troop::Page::Condition].uniq.size"), QByteArray("2"));
    QCOMPARE(inspect("[RPG::Event::Page, RPG::Troop::Page].uniq.size"), QByteArray("2"));
    QCOMPARE(inspect("[defined?(RPG::Frame), defined?(RPG::Learning), defined?(RPG::Words), defined?(RPG::Condition)]"),
             QByteArray("[nil, nil, nil, nil]"));
    // The RPG module's own Class and Sprite do not replace the top-level ones.
    QCOMPARE(inspect("[RPG::Class == ::Class, RPG::Sprite == ::Sprite]"), QByteArray("[false, false]"));
  }

  // The folder each shortcut loads from; an empty name gives a 32x32 bitmap; a hue
  // gives a changed copy; since stub bitmaps report disposed?, nothing is reused.
  void cacheLoadsBitmaps_data() {
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QByteArray>("made");
    auto row = [](const char* call, const char* made) { QTest::newRow(call) << QByteArray(call) << QByteArray(made); };
    row("RPG::Cache.load_bitmap('Graphics/Pictures/', 'sun')", "[[\"Graphics/Pictures/sun\", nil]]");
    row("RPG::Cache.load_bitmap('Graphics/Pictures/', '')", "[[32, 32]]");
    row("RPG::Cache.animation('fire', 0)", "[[\"Graphics/Animations/fire\", nil]]");
    row("RPG::Cache.autotile('sea')", "[[\"Graphics/Autotiles/sea\", nil]]");
    row("RPG::Cache.battleback('grass')", "[[\"Graphics/Battlebacks/grass\", nil]]");
    row("RPG::Cache.battler('ghost', 0)", "[[\"Graphics/Battlers/ghost\", nil]]");
    row("RPG::Cache.character('hero', 0)", "[[\"Graphics/Characters/hero\", nil]]");
    row("RPG::Cache.fog('mist', 0)", "[[\"Graphics/Fogs/mist\", nil]]");
    row("RPG::Cache.gameover('end')", "[[\"Graphics/Gameovers/end\", nil]]");
    row("RPG::Cache.icon('sword')", "[[\"Graphics/Icons/sword\", nil]]");
    row("RPG::Cache.panorama('sky', 0)", "[[\"Graphics/Panoramas/sky\", nil]]");
    row("RPG::Cache.picture('map')", "[[\"Graphics/Pictures/map\", nil]]");
    row("RPG::Cache.tileset('town')", "[[\"Graphics/Tilesets/town\", nil]]");
    row("RPG::Cache.title('logo')", "[[\"Graphics/Titles/logo\", nil]]");
    row("RPG::Cache.windowskin('blue')", "[[\"Graphics/Windowskins/blue\", nil]]");
    row("RPG::Cache.tile('town', 384 + 2 * 8 + 3, 0)", "[[\"Graphics/Tilesets/town\", nil], [32, 32]]");
  }
  void cacheLoadsBitmaps() {
    QFETCH(QByteArray, call);
    QFETCH(QByteArray, made);
    QCOMPARE(inspect("__calls(Bitmap, :initialize) { $__bitmap = " + call + " }.map { |_, a| a }.sort_by(&:inspect)"),
             made);
    QCOMPARE(inspect("$__bitmap.class"), QByteArray("Bitmap"));
    QCOMPARE(inspect("(" + call + ").equal?($__bitmap)"), QByteArray("false"));
  }

  void cacheHueAndTiles() {
    // A hue changes a copy of the path's bitmap, never the plain one.
    QCOMPARE(inspect("__calls(Bitmap, :hue_change) { $__bitmap = RPG::Cache.battler('ghost', 120) }.map { |b, a| a }"),
             QByteArray("[[120]]"));
    QCOMPARE(inspect("$__bitmap.class"), QByteArray("Bitmap"));
    // Tile 403 is the cell at column 3, row 2 of the tileset.
    QCOMPARE(
        inspect(
            "__calls(Bitmap, :blt) { RPG::Cache.tile('town', 403, 0) }.map { |_, a| __describe([a[0], a[1], a[3]]) }"),
        QByteArray("[\"[0, 0, Rect(@x=96, @y=64, @width=32, @height=32)]\"]"));
    QCOMPARE(inspect("RPG::Cache.clear"), QByteArray("nil"));
    QCOMPARE(inspect("RPG::Cache.icon('x').class"), QByteArray("Bitmap"));
  }

  void spriteEffectsRunOnAFreshSprite_data() {
    QTest::addColumn<QByteArray>("call");
    for (const char* c : {"whiten", "appear", "escape", "collapse", "blink_on; s.update"})
      QTest::newRow(c) << QByteArray(c);
  }
  void spriteEffectsRunOnAFreshSprite() {
    // The sprite has its colour, as in the game.
    QFETCH(QByteArray, call);
    ruby.EvalString("s = RPG::Sprite.new; s." + call + "; 60.times { s.update }");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
  }

  void spriteEffectsLast_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<int>("frames");
    QTest::newRow("whiten") << QByteArray("whiten") << 16;
    QTest::newRow("appear") << QByteArray("appear") << 16;
    QTest::newRow("escape") << QByteArray("escape") << 32;
    QTest::newRow("collapse") << QByteArray("collapse") << 48;
    QTest::newRow("damage") << QByteArray("damage(120, false)") << 40;
    QTest::newRow("critical damage") << QByteArray("damage(-35, true)") << 40;
    QTest::newRow("miss") << QByteArray("damage('Miss', false)") << 40;
  }
  void spriteEffectsLast() {
    // With a colour given, as the game's sprites have, each effect runs its length.
    QFETCH(QByteArray, start);
    QFETCH(int, frames);
    const QByteArray counted =
        inspect("s = RPG::Sprite.new; s." + start + "; n = 0; while s.effect? && n < 1000; s.update; n += 1; end; n");
    QCOMPARE(counted, QByteArray::number(frames));
  }

  void spriteWorksWithoutEffects() {
    // Everything that does not colour the sprite runs on a fresh one.
    ruby.EvalString(
        "s = RPG::Sprite.new(Viewport.new(0, 0, 640, 480)); s.update; s.x = 10; s.y = 20; "
        "a = RPG::Animation.new; a.timings << RPG::Animation::Timing.new; "
        "s.animation(a, true); s.loop_animation(a); 3.times { s.update }; s.x = 30; "
        "s.dispose_animation; s.dispose_loop_animation; s.dispose_damage; s.blink_off; s.blink?; s.dispose");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    QCOMPARE(inspect("s = RPG::Sprite.new; was = [s.blink?, s.effect?]; s.blink_on; was + [s.blink?, s.effect?]"),
             QByteArray("[false, false, true, false]"));
  }

  void damageDisplay() {
    QCOMPARE(inspect("__calls(Bitmap, :initialize) { (s = RPG::Sprite.new).damage(999, true); $__s = s }"
                     ".map { |b, a| [a, b.font.name, b.font.size] }"),
             QByteArray("[[[160, 48], \"Arial Black\", 32]]"));
    QCOMPARE(inspect("__calls(Bitmap, :draw_text) { RPG::Sprite.new.damage(999, true) }.map { |_, a| a[4] }.uniq"),
             QByteArray("[\"CRITICAL\", \"999\"]"));
    QCOMPARE(inspect("__calls(Sprite, :initialize) { RPG::Sprite.new.damage(5, false) }"
                     ".select { |s, _| s.class == ::Sprite }.map { |s, _| [s.z, s.bitmap.class] }"),
             QByteArray("[[3000, Bitmap]]"));
  }

  void animationCells() {
    // Sixteen cell sprites at z 2000, each showing a 192x192 cell of the image.
    const QByteArray cells = inspect(
        "__calls(Sprite, :initialize) { RPG::Sprite.new.animation(RPG::Animation.new, true) }"
        ".select { |s, _| s.class == ::Sprite }.map { |s, _| [s.z, __describe(s.src_rect)] }.uniq + "
        "[__calls(Sprite, :initialize) { RPG::Sprite.new.loop_animation(RPG::Animation.new) }"
        ".count { |s, _| s.class == ::Sprite }]");
    QCOMPARE(cells, QByteArray("[[2000, \"Rect(@x=0, @y=0, @width=192, @height=192)\"], 16]"));
  }

  // load_data reads the project's files (a name the game would find on Windows
  // too); save_data writes only into the run's own folder, where load_data then
  // finds what was saved.
  void dataFiles_data() {
    QTest::addColumn<QByteArray>("expr");
    QTest::addColumn<QByteArray>("expected");
    auto row = [](const char* tag, const char* e, const char* want) {
      QTest::newRow(tag) << QByteArray(e) << QByteArray(want);
    };
    row("project file",
        "a = load_data('Data/Actors.rxdata'); [a.size, a[0], a[1].class, a[1].name, a[1].parameters.class]",
        "[2, nil, RPG::Actor, \"Aluxes\", Table]");
    row("Windows separators", "load_data('Data\\\\Actors.rxdata')[1].name", "\"Aluxes\"");
    row("other case", "load_data('data/ACTORS.rxdata')[1].name", "\"Aluxes\"");
    row("missing file",
        "begin; load_data('Data/Skills.rxdata'); rescue SystemCallError => e; [e.class, e.message]; end",
        "[Errno::ENOENT, \"No such file or directory - Data/Skills.rxdata\"]");
    row("not data", "begin; load_data('Data/Broken.rxdata'); rescue => e; e.class; end", "TypeError");
    row("saved in the run's folder",
        "save_data([1, 'two'], 'Data/Saved.rxdata'); [File.exist?('Data/Saved.rxdata'), "
        "File.exist?(File.join($save, 'Data/Saved.rxdata')), load_data('Data/Saved.rxdata')]",
        "[false, true, [1, \"two\"]]");
    row("saved over a project file",
        "before = File.binread('Data/Actors.rxdata'); save_data(:mine, 'Data/Actors.rxdata'); "
        "[File.binread('Data/Actors.rxdata') == before, load_data('Data/Actors.rxdata')]",
        "[true, :mine]");
    row("no way out of the folder",
        "save_data(1, '../../../up.rxdata'); save_data(2, '/abs/x.rxdata'); "
        "[File.exist?(File.join($save, 'up.rxdata')), File.exist?(File.join($save, 'abs/x.rxdata')), "
        "File.exist?('../up.rxdata')]",
        "[true, true, false]");
  }
  void dataFiles() {
    QFETCH(QByteArray, expr);
    QFETCH(QByteArray, expected);
    QTemporaryDir project, save;
    QDir().mkpath(project.filePath("Data"));
    const QByteArray setup = "$save = " + QuoteRubyPath(save.path()) + "; Dir.chdir(" + QuoteRubyPath(project.path()) +
                             "); "
                             "ScrivelGameData.save_folder = $save; a = RPG::Actor.new; a.name = 'Aluxes'; "
                             "File.binwrite('Data/Actors.rxdata', Marshal.dump([nil, a])); "
                             "File.binwrite('Data/Broken.rxdata', 'not marshal')";
    ruby.EvalString(setup);
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    const QByteArray got = inspect(expr);
    ruby.EvalString("Dir.chdir('/'); ScrivelGameData.save_folder = nil");
    QCOMPARE(got, expected);
  }

  void weather() {
    const QByteArray made = inspect(
        "sprites = []; bitmaps = __calls(Bitmap, :initialize) { sprites = __calls(Sprite, :initialize) { "
        "$__w = RPG::Weather.new } }.map { |_, a| a }; "
        "[bitmaps, sprites.size, sprites.map { |s, _| [s.z, s.visible, s.opacity] }.uniq]");
    QCOMPARE(made, QByteArray("[[[7, 56], [34, 64], [6, 6]], 40, [[1000, false, 0]]]"));
    QCOMPARE(inspect("w = $__w; [w.type, w.max, w.ox, w.oy]"), QByteArray("[0, 0, 0, 0]"));
    ruby.EvalString(
        "w = $__w; w.type = 1; w.max = 25; w.ox = 4; w.oy = 8; 5.times { w.update }; "
        "w.type = 3; w.update; w.max = 99; w.update");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    QCOMPARE(inspect("w = $__w; [w.type, w.max, w.ox, w.oy]"), QByteArray("[3, 40, 4, 8]"));
    ruby.EvalString("$__w.dispose; $__w = nil");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
  }
};

SCRIVEL_TEST_MAIN(TestGameLibrary)
#include "test_gamelibrary.moc"
