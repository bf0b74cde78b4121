# The data classes of the game's database, with the values a new entry has in
# the editor. Every attribute has a reader and a writer, declared in the order
# the constructor assigns them.

module RPG
  class Actor
    attr_accessor :id, :name, :class_id, :initial_level, :final_level, :exp_basis,
                  :exp_inflation, :character_name, :character_hue, :battler_name,
                  :battler_hue, :parameters, :weapon_id, :armor1_id, :armor2_id,
                  :armor3_id, :armor4_id, :weapon_fix, :armor1_fix, :armor2_fix,
                  :armor3_fix, :armor4_fix
    def initialize
      @id = 0
      @name = ''
      @class_id = 1
      @initial_level = 1
      @final_level = 99
      @exp_basis = 30
      @exp_inflation = 30
      @character_name = ''
      @character_hue = 0
      @battler_name = ''
      @battler_hue = 0
      @parameters = Table.new(6, 100)
      # Rows: maximum HP and SP, then strength, dexterity, agility, intelligence.
      for level in 1..99
        @parameters[0, level] = 500 + level * 50
        @parameters[1, level] = 500 + level * 50
        @parameters[2, level] = 50 + level * 5
        @parameters[3, level] = 50 + level * 5
        @parameters[4, level] = 50 + level * 5
        @parameters[5, level] = 50 + level * 5
      end
      @weapon_id = 0
      @armor1_id = 0
      @armor2_id = 0
      @armor3_id = 0
      @armor4_id = 0
      @weapon_fix = false
      @armor1_fix = false
      @armor2_fix = false
      @armor3_fix = false
      @armor4_fix = false
    end
  end

  class Animation
    class Frame
      attr_accessor :cell_max, :cell_data
      def initialize
        @cell_max = 0
        @cell_data = Table.new(0, 0)
      end
    end

    class Timing
      attr_accessor :frame, :se, :flash_scope, :flash_color, :flash_duration, :condition
      def initialize
        @frame = 0
        @se = RPG::AudioFile.new('', 80)
        @flash_scope = 0
        @flash_color = Color.new(255, 255, 255, 255)
        @flash_duration = 5
        @condition = 0
      end
    end

    attr_accessor :id, :name, :animation_name, :animation_hue, :position, :frame_max,
                  :frames, :timings
    def initialize
      @id = 0
      @name = ''
      @animation_name = ''
      @animation_hue = 0
      @position = 1
      @frame_max = 1
      @frames = [RPG::Animation::Frame.new]
      @timings = []
    end
  end

  class Armor
    attr_accessor :id, :name, :icon_name, :description, :kind, :auto_state_id, :price,
                  :pdef, :mdef, :eva, :str_plus, :dex_plus, :agi_plus, :int_plus,
                  :guard_element_set, :guard_state_set
    def initialize
      @id = 0
      @name = ''
      @icon_name = ''
      @description = ''
      @kind = 0
      @auto_state_id = 0
      @price = 0
      @pdef = 0
      @mdef = 0
      @eva = 0
      @str_plus = 0
      @dex_plus = 0
      @agi_plus = 0
      @int_plus = 0
      @guard_element_set = []
      @guard_state_set = []
    end
  end

  class AudioFile
    attr_accessor :name, :volume, :pitch
    def initialize(name = '', volume = 100, pitch = 100)
      @name = name
      @volume = volume
      @pitch = pitch
    end
  end

  class Class
    class Learning
      attr_accessor :level, :skill_id
      def initialize
        @level = 1
        @skill_id = 1
      end
    end

    attr_accessor :id, :name, :position, :weapon_set, :armor_set, :element_ranks,
                  :state_ranks, :learnings
    def initialize
      @id = 0
      @name = ''
      @position = 0
      @weapon_set = []
      @armor_set = []
      @element_ranks = Table.new(1)
      @state_ranks = Table.new(1)
      @learnings = []
    end
  end

  class CommonEvent
    attr_accessor :id, :name, :trigger, :switch_id, :list
    def initialize
      @id = 0
      @name = ''
      @trigger = 0
      @switch_id = 1
      @list = [RPG::EventCommand.new]
    end
  end

  class Enemy
    class Action
      attr_accessor :kind, :basic, :skill_id, :condition_turn_a, :condition_turn_b,
                    :condition_hp, :condition_level, :condition_switch_id, :rating
      def initialize
        @kind = 0
        @basic = 0
        @skill_id = 1
        @condition_turn_a = 0
        @condition_turn_b = 1
        @condition_hp = 100
        @condition_level = 1
        @condition_switch_id = 0
        @rating = 5
      end
    end

    attr_accessor :id, :name, :battler_name, :battler_hue, :maxhp, :maxsp, :str, :dex,
                  :agi, :int, :atk, :pdef, :mdef, :eva, :animation1_id, :animation2_id,
                  :element_ranks, :state_ranks, :actions, :exp, :gold, :item_id,
                  :weapon_id, :armor_id, :treasure_prob
    def initialize
      @id = 0
      @name = ''
      @battler_name = ''
      @battler_hue = 0
      @maxhp = 500
      @maxsp = 500
      @str = 50
      @dex = 50
      @agi = 50
      @int = 50
      @atk = 100
      @pdef = 100
      @mdef = 100
      @eva = 0
      @animation1_id = 0
      @animation2_id = 0
      @element_ranks = Table.new(1)
      @state_ranks = Table.new(1)
      @actions = [RPG::Enemy::Action.new]
      @exp = 0
      @gold = 0
      @item_id = 0
      @weapon_id = 0
      @armor_id = 0
      @treasure_prob = 100
    end
  end

  class Event
    class Page
      class Condition
        attr_accessor :switch1_valid, :switch2_valid, :variable_valid, :self_switch_valid,
                      :switch1_id, :switch2_id, :variable_id, :variable_value, :self_switch_ch
        def initialize
          @switch1_valid = false
          @switch2_valid = false
          @variable_valid = false
          @self_switch_valid = false
          @switch1_id = 1
          @switch2_id = 1
          @variable_id = 1
          @variable_value = 0
          @self_switch_ch = "A"
        end
      end

      class Graphic
        attr_accessor :tile_id, :character_name, :character_hue, :direction, :pattern,
                      :opacity, :blend_type
        def initialize
          @tile_id = 0
          @character_name = ''
          @character_hue = 0
          @direction = 2
          @pattern = 0
          @opacity = 255
          @blend_type = 0
        end
      end

      attr_accessor :condition, :graphic, :move_type, :move_speed, :move_frequency,
                    :move_route, :walk_anime, :step_anime, :direction_fix, :through,
                    :always_on_top, :trigger, :list
      def initialize
        @condition = RPG::Event::Page::Condition.new
        @graphic = RPG::Event::Page::Graphic.new
        @move_type = 0
        @move_speed = 3
        @move_frequency = 3
        @move_route = RPG::MoveRoute.new
        @walk_anime = true
        @step_anime = false
        @direction_fix = false
        @through = false
        @always_on_top = false
        @trigger = 0
        @list = [RPG::EventCommand.new]
      end
    end

    attr_accessor :id, :name, :x, :y, :pages
    def initialize(x, y)
      @id = 0
      @name = ''
      @x = x
      @y = y
      @pages = [RPG::Event::Page.new]
    end
  end

  class EventCommand
    attr_accessor :code, :indent, :parameters
    def initialize(code = 0, indent = 0, parameters = [])
      @code = code
      @indent = indent
      @parameters = parameters
    end
  end

  class Item
    attr_accessor :id, :name, :icon_name, :description, :scope, :occasion, :animation1_id,
                  :animation2_id, :menu_se, :common_event_id, :price, :consumable,
                  :parameter_type, :parameter_points, :recover_hp_rate, :recover_hp,
                  :recover_sp_rate, :recover_sp, :hit, :pdef_f, :mdef_f, :variance,
                  :element_set, :plus_state_set, :minus_state_set
    def initialize
      @id = 0
      @name = ''
      @icon_name = ''
      @description = ''
      @scope = 0
      @occasion = 0
      @animation1_id = 0
      @animation2_id = 0
      @menu_se = RPG::AudioFile.new('', 80)
      @common_event_id = 0
      @price = 0
      @consumable = true
      @parameter_type = 0
      @parameter_points = 0
      @recover_hp_rate = 0
      @recover_hp = 0
      @recover_sp_rate = 0
      @recover_sp = 0
      @hit = 100
      @pdef_f = 0
      @mdef_f = 0
      @variance = 0
      @element_set = []
      @plus_state_set = []
      @minus_state_set = []
    end
  end

  class Map
    attr_accessor :tileset_id, :width, :height, :autoplay_bgm, :bgm, :autoplay_bgs, :bgs,
                  :encounter_list, :encounter_step, :data, :events
    def initialize(width, height)
      @tileset_id = 1
      @width = width
      @height = height
      @autoplay_bgm = false
      @bgm = RPG::AudioFile.new
      @autoplay_bgs = false
      @bgs = RPG::AudioFile.new('', 80)
      @encounter_list = []
      @encounter_step = 30
      @data = Table.new(width, height, 3)
      @events = {}
    end
  end

  class MapInfo
    attr_accessor :name, :parent_id, :order, :expanded, :scroll_x, :scroll_y
    def initialize
      @name = ''
      @parent_id = 0
      @order = 0
      @expanded = false
      @scroll_x = 0
      @scroll_y = 0
    end
  end

  class MoveCommand
    attr_accessor :code, :parameters
    def initialize(code = 0, parameters = [])
      @code = code
      @parameters = parameters
    end
  end

  class MoveRoute
    attr_accessor :repeat, :skippable, :list
    def initialize
      @repeat = true
      @skippable = false
      @list = [RPG::MoveCommand.new]
    end
  end

  class Skill
    attr_accessor :id, :name, :icon_name, :description, :scope, :occasion, :animation1_id,
                  :animation2_id, :menu_se, :common_event_id, :sp_cost, :power, :atk_f,
                  :eva_f, :str_f, :dex_f, :agi_f, :int_f, :hit, :pdef_f, :mdef_f, :variance,
                  :element_set, :plus_state_set, :minus_state_set
    def initialize
      @id = 0
      @name = ''
      @icon_name = ''
      @description = ''
      @scope = 0
      @occasion = 1
      @animation1_id = 0
      @animation2_id = 0
      @menu_se = RPG::AudioFile.new('', 80)
      @common_event_id = 0
      @sp_cost = 0
      @power = 0
      @atk_f = 0
      @eva_f = 0
      @str_f = 0
      @dex_f = 0
      @agi_f = 0
      @int_f = 100
      @hit = 100
      @pdef_f = 0
      @mdef_f = 100
      @variance = 15
      @element_set = []
      @plus_state_set = []
      @minus_state_set = []
    end
  end

  class State
    attr_accessor :id, :name, :animation_id, :restriction, :nonresistance, :zero_hp,
                  :cant_get_exp, :cant_evade, :slip_damage, :rating, :hit_rate,
                  :maxhp_rate, :maxsp_rate, :str_rate, :dex_rate, :agi_rate, :int_rate,
                  :atk_rate, :pdef_rate, :mdef_rate, :eva, :battle_only, :hold_turn,
                  :auto_release_prob, :shock_release_prob, :guard_element_set,
                  :plus_state_set, :minus_state_set
    def initialize
      @id = 0
      @name = ''
      @animation_id = 0
      @restriction = 0
      @nonresistance = false
      @zero_hp = false
      @cant_get_exp = false
      @cant_evade = false
      @slip_damage = false
      @rating = 5
      @hit_rate = 100
      @maxhp_rate = 100
      @maxsp_rate = 100
      @str_rate = 100
      @dex_rate = 100
      @agi_rate = 100
      @int_rate = 100
      @atk_rate = 100
      @pdef_rate = 100
      @mdef_rate = 100
      @eva = 0
      @battle_only = true
      @hold_turn = 0
      @auto_release_prob = 0
      @shock_release_prob = 0
      @guard_element_set = []
      @plus_state_set = []
      @minus_state_set = []
    end
  end

  class System
    class TestBattler
      attr_accessor :actor_id, :level, :weapon_id, :armor1_id, :armor2_id, :armor3_id,
                    :armor4_id
      def initialize
        @actor_id = 1
        @level = 1
        @weapon_id = 0
        @armor1_id = 0
        @armor2_id = 0
        @armor3_id = 0
        @armor4_id = 0
      end
    end

    # The words the game shows for its terms; the user fills them in.
    class Words
      attr_accessor :gold, :hp, :sp, :str, :dex, :agi, :int, :atk, :pdef, :mdef, :weapon,
                    :armor1, :armor2, :armor3, :armor4, :attack, :skill, :guard, :item,
                    :equip
      def initialize
        @gold = ''
        @hp = ''
        @sp = ''
        @str = ''
        @dex = ''
        @agi = ''
        @int = ''
        @atk = ''
        @pdef = ''
        @mdef = ''
        @weapon = ''
        @armor1 = ''
        @armor2 = ''
        @armor3 = ''
        @armor4 = ''
        @attack = ''
        @skill = ''
        @guard = ''
        @item = ''
        @equip = ''
      end
    end

    attr_accessor :magic_number, :party_members, :elements, :switches, :variables,
                  :windowskin_name, :title_name, :gameover_name, :battle_transition,
                  :title_bgm, :battle_bgm, :battle_end_me, :gameover_me, :cursor_se,
                  :decision_se, :cancel_se, :buzzer_se, :equip_se, :shop_se, :save_se,
                  :load_se, :battle_start_se, :escape_se, :actor_collapse_se,
                  :enemy_collapse_se, :words, :test_battlers, :test_troop_id,
                  :start_map_id, :start_x, :start_y, :battleback_name, :battler_name,
                  :battler_hue, :edit_map_id
    def initialize
      @magic_number = 0
      @party_members = [1]
      @elements = [nil, '']
      @switches = [nil, '']
      @variables = [nil, '']
      @windowskin_name = ''
      @title_name = ''
      @gameover_name = ''
      @battle_transition = ''
      @title_bgm = RPG::AudioFile.new
      @battle_bgm = RPG::AudioFile.new
      @battle_end_me = RPG::AudioFile.new
      @gameover_me = RPG::AudioFile.new
      @cursor_se = RPG::AudioFile.new('', 80)
      @decision_se = RPG::AudioFile.new('', 80)
      @cancel_se = RPG::AudioFile.new('', 80)
      @buzzer_se = RPG::AudioFile.new('', 80)
      @equip_se = RPG::AudioFile.new('', 80)
      @shop_se = RPG::AudioFile.new('', 80)
      @save_se = RPG::AudioFile.new('', 80)
      @load_se = RPG::AudioFile.new('', 80)
      @battle_start_se = RPG::AudioFile.new('', 80)
      @escape_se = RPG::AudioFile.new('', 80)
      @actor_collapse_se = RPG::AudioFile.new('', 80)
      @enemy_collapse_se = RPG::AudioFile.new('', 80)
      @words = RPG::System::Words.new
      @test_battlers = []
      @test_troop_id = 1
      @start_map_id = 1
      @start_x = 0
      @start_y = 0
      @battleback_name = ''
      @battler_name = ''
      @battler_hue = 0
      @edit_map_id = 1
    end
  end

  class Tileset
    attr_accessor :id, :name, :tileset_name, :autotile_names, :panorama_name, :panorama_hue,
                  :fog_name, :fog_hue, :fog_opacity, :fog_blend_type, :fog_zoom, :fog_sx,
                  :fog_sy, :battleback_name, :passages, :priorities, :terrain_tags
    def initialize
      @id = 0
      @name = ''
      @tileset_name = ''
      @autotile_names = [''] * 7
      @panorama_name = ''
      @panorama_hue = 0
      @fog_name = ''
      @fog_hue = 0
      @fog_opacity = 64
      @fog_blend_type = 0
      @fog_zoom = 200
      @fog_sx = 0
      @fog_sy = 0
      @battleback_name = ''
      @passages = Table.new(384)
      @priorities = Table.new(384)
      # The empty tile lies above everything.
      @priorities[0] = 5
      @terrain_tags = Table.new(384)
    end
  end

  class Troop
    class Member
      attr_accessor :enemy_id, :x, :y, :hidden, :immortal
      def initialize
        @enemy_id = 1
        @x = 0
        @y = 0
        @hidden = false
        @immortal = false
      end
    end

    class Page
      class Condition
        attr_accessor :turn_valid, :enemy_valid, :actor_valid, :switch_valid, :turn_a,
                      :turn_b, :enemy_index, :enemy_hp, :actor_id, :actor_hp, :switch_id
        def initialize
          @turn_valid = false
          @enemy_valid = false
          @actor_valid = false
          @switch_valid = false
          @turn_a = 0
          @turn_b = 0
          @enemy_index = 0
          @enemy_hp = 50
          @actor_id = 1
          @actor_hp = 50
          @switch_id = 1
        end
      end

      attr_accessor :condition, :span, :list
      def initialize
        @condition = RPG::Troop::Page::Condition.new
        @span = 0
        @list = [RPG::EventCommand.new]
      end
    end

    attr_accessor :id, :name, :members, :pages
    def initialize
      @id = 0
      @name = ''
      @members = []
      @pages = [RPG::Troop::Page.new]
    end
  end

  class Weapon
    attr_accessor :id, :name, :icon_name, :description, :animation1_id, :animation2_id,
                  :price, :atk, :pdef, :mdef, :str_plus, :dex_plus, :agi_plus, :int_plus,
                  :element_set, :plus_state_set, :minus_state_set
    def initialize
      @id = 0
      @name = ''
      @icon_name = ''
      @description = ''
      @animation1_id = 0
      @animation2_id = 0
      @price = 0
      @atk = 0
      @pdef = 0
      @mdef = 0
      @str_plus = 0
      @dex_plus = 0
      @agi_plus = 0
      @int_plus = 0
      @element_set = []
      @plus_state_set = []
      @minus_state_set = []
    end
  end
end

# Loaded bitmaps by path (and by path and hue, or by tile), so every picture is
# read once. A disposed bitmap is loaded again.
module RPG
  module Cache
    @cache = {}

    def self.load_bitmap(folder_name, filename, hue = 0)
      path = folder_name + filename
      if not @cache.include?(path) or @cache[path].disposed?
        if filename.empty?
          @cache[path] = Bitmap.new(32, 32)
        else
          @cache[path] = Bitmap.new(path)
        end
      end
      return @cache[path] if hue == 0
      key = [path, hue]
      if not @cache.include?(key) or @cache[key].disposed?
        @cache[key] = @cache[path].clone
        @cache[key].hue_change(hue)
      end
      @cache[key]
    end

    def self.animation(filename, hue)
      load_bitmap("Graphics/Animations/", filename, hue)
    end
    def self.autotile(filename)
      load_bitmap("Graphics/Autotiles/", filename)
    end
    def self.battleback(filename)
      load_bitmap("Graphics/Battlebacks/", filename)
    end
    def self.battler(filename, hue)
      load_bitmap("Graphics/Battlers/", filename, hue)
    end
    def self.character(filename, hue)
      load_bitmap("Graphics/Characters/", filename, hue)
    end
    def self.fog(filename, hue)
      load_bitmap("Graphics/Fogs/", filename, hue)
    end
    def self.gameover(filename)
      load_bitmap("Graphics/Gameovers/", filename)
    end
    def self.icon(filename)
      load_bitmap("Graphics/Icons/", filename)
    end
    def self.panorama(filename, hue)
      load_bitmap("Graphics/Panoramas/", filename, hue)
    end
    def self.picture(filename)
      load_bitmap("Graphics/Pictures/", filename)
    end
    def self.tileset(filename)
      load_bitmap("Graphics/Tilesets/", filename)
    end
    def self.title(filename)
      load_bitmap("Graphics/Titles/", filename)
    end
    def self.windowskin(filename)
      load_bitmap("Graphics/Windowskins/", filename)
    end

    # One 32x32 cell of a tileset, eight cells to a row; ids below 384 are autotiles.
    def self.tile(filename, tile_id, hue)
      key = [filename, tile_id, hue]
      if not @cache.include?(key) or @cache[key].disposed?
        cell = tile_id - 384
        bitmap = Bitmap.new(32, 32)
        bitmap.blt(0, 0, tileset(filename), Rect.new(cell % 8 * 32, cell / 8 * 32, 32, 32))
        bitmap.hue_change(hue)
        @cache[key] = bitmap
      end
      @cache[key]
    end

    def self.clear
      @cache = {}
      GC.start
    end
  end

  # A battler's sprite with its effects: whitening when it acts, fading in and
  # out, collapsing, the damage figure and battle animations.
  class Sprite < ::Sprite
    WHITEN_FRAMES = 16
    APPEAR_FRAMES = 16
    ESCAPE_FRAMES = 32
    COLLAPSE_FRAMES = 48
    DAMAGE_FRAMES = 40
    # How far the damage figure moves in its first frames: up, then back down.
    DAMAGE_HOP = [-4, -4, -3, -2, -1, 1, 2, 3, 4, 4]
    ANIMATION_CELLS = 16
    CELL_SIZE = 192
    CELLS_PER_ROW = 5

    # Animations already shown this frame: one that covers the screen plays once
    # however many battlers it is shown on.
    @@_animations = []
    @@_animations_frame = nil
    # How many sprites show each animation bitmap; the last one disposes it.
    @@_reference_count = {}

    def initialize(viewport = nil)
      super(viewport)
      @_whiten_duration = 0
      @_appear_duration = 0
      @_escape_duration = 0
      @_collapse_duration = 0
      @_damage_duration = 0
      @_animation_duration = 0
      @_blink = false
      @_blink_count = 0
    end

    def dispose
      dispose_damage
      dispose_animation
      dispose_loop_animation
      super
    end

    def whiten
      start_effect(0, 255, 255, 255, 128, 255)
      @_whiten_duration = WHITEN_FRAMES
    end

    def appear
      start_effect(0, 0, 0, 0, 0, 0)
      @_appear_duration = APPEAR_FRAMES
    end

    def escape
      start_effect(0, 0, 0, 0, 0, 255)
      @_escape_duration = ESCAPE_FRAMES
    end

    def collapse
      start_effect(1, 255, 64, 64, 255, 255)
      @_collapse_duration = COLLAPSE_FRAMES
    end

    # value: a number (negative heals) or a text such as "Miss".
    def damage(value, critical)
      dispose_damage
      text = value.is_a?(Numeric) ? value.abs.to_s : value.to_s
      fill = (value.is_a?(Numeric) and value < 0) ? Color.new(176, 255, 144) : Color.new(255, 255, 255)
      bitmap = Bitmap.new(160, 48)
      bitmap.font.name = "Arial Black"
      if critical
        bitmap.font.size = 20
        draw_outlined(bitmap, -12, "CRITICAL", Color.new(255, 255, 255))
      end
      bitmap.font.size = 32
      draw_outlined(bitmap, 12, text, fill)
      @_damage_sprite = ::Sprite.new(self.viewport)
      @_damage_sprite.bitmap = bitmap
      @_damage_sprite.ox = 80
      @_damage_sprite.oy = 20
      @_damage_sprite.x = self.x
      @_damage_sprite.y = self.y - self.oy / 2
      @_damage_sprite.z = 3000
      @_damage_duration = DAMAGE_FRAMES
    end

    def animation(animation, hit)
      dispose_animation
      @_animation = animation
      return if animation == nil
      @_animation_hit = hit
      @_animation_duration = animation.frame_max
      @_animation_sprites = make_cell_sprites(animation)
      update_animation
    end

    def loop_animation(animation)
      return if animation == @_loop_animation
      dispose_loop_animation
      @_loop_animation = animation
      return if animation == nil
      @_loop_animation_index = 0
      @_loop_animation_sprites = make_cell_sprites(animation)
      update_loop_animation
    end

    def dispose_damage
      return if @_damage_sprite == nil
      @_damage_sprite.bitmap.dispose if @_damage_sprite.bitmap != nil
      @_damage_sprite.dispose
      @_damage_sprite = nil
      @_damage_duration = 0
    end

    def dispose_animation
      return if @_animation_sprites == nil
      release_cell_sprites(@_animation_sprites)
      @_animation_sprites = nil
      @_animation = nil
      @_animation_duration = 0
    end

    def dispose_loop_animation
      return if @_loop_animation_sprites == nil
      release_cell_sprites(@_loop_animation_sprites)
      @_loop_animation_sprites = nil
      @_loop_animation = nil
    end

    def blink_on
      return if @_blink
      @_blink = true
      @_blink_count = 0
    end

    def blink_off
      return unless @_blink
      @_blink = false
      self.color.set(0, 0, 0, 0)
    end

    def blink?
      @_blink
    end

    def effect?
      @_whiten_duration > 0 or @_appear_duration > 0 or @_escape_duration > 0 or
        @_collapse_duration > 0 or @_damage_duration > 0 or @_animation_duration > 0
    end

    def update
      super
      if @_whiten_duration > 0
        @_whiten_duration -= 1
        self.color.alpha = 128 - (WHITEN_FRAMES - @_whiten_duration) * 10
      end
      if @_appear_duration > 0
        @_appear_duration -= 1
        self.opacity = (APPEAR_FRAMES - @_appear_duration) * 16
      end
      if @_escape_duration > 0
        @_escape_duration -= 1
        self.opacity = 256 - (ESCAPE_FRAMES - @_escape_duration) * 8
      end
      if @_collapse_duration > 0
        @_collapse_duration -= 1
        self.opacity = 256 - (COLLAPSE_FRAMES - @_collapse_duration) * 6
      end
      update_damage if @_damage_duration > 0
      # Animations run at half the frame rate.
      if Graphics.frame_count % 2 == 0
        if @_animation != nil
          @_animation_duration -= 1
          update_animation
        end
        if @_loop_animation != nil
          update_loop_animation
          @_loop_animation_index = (@_loop_animation_index + 1) % @_loop_animation.frame_max
        end
      end
      if @_blink
        @_blink_count = (@_blink_count + 1) % 32
        step = @_blink_count < 16 ? 16 - @_blink_count : @_blink_count - 16
        self.color.set(255, 255, 255, step * 6)
      end
    end

    def update_animation
      return if @_animation == nil
      if @_animation_duration <= 0
        dispose_animation
        return
      end
      index = @_animation.frame_max - @_animation_duration
      frame = @_animation.frames[index]
      if frame != nil
        if shown_elsewhere?(@_animation)
          @_animation_sprites.each { |sprite| sprite.visible = false }
        else
          animation_set_sprites(@_animation_sprites, frame.cell_data, @_animation.position)
        end
      end
      @_animation.timings.each do |timing|
        animation_process_timing(timing, @_animation_hit) if timing.frame == index
      end
    end

    def update_loop_animation
      return if @_loop_animation == nil
      frame = @_loop_animation.frames[@_loop_animation_index]
      if frame != nil
        animation_set_sprites(@_loop_animation_sprites, frame.cell_data, @_loop_animation.position)
      end
      @_loop_animation.timings.each do |timing|
        animation_process_timing(timing, true) if timing.frame == @_loop_animation_index
      end
    end

    # cell_data rows per cell: pattern, x, y, zoom (percent), angle, mirror,
    # opacity, blend type. A pattern of -1 (or none) hides the cell.
    def animation_set_sprites(sprites, cell_data, position)
      anchor_x, anchor_y = animation_anchor(position)
      for i in 0...ANIMATION_CELLS
        sprite = sprites[i]
        next if sprite == nil
        pattern = cell_data[i, 0]
        if pattern == nil or pattern < 0
          sprite.visible = false
          next
        end
        sprite.visible = true
        sprite.src_rect = Rect.new(pattern % CELLS_PER_ROW * CELL_SIZE,
                                   pattern / CELLS_PER_ROW * CELL_SIZE, CELL_SIZE, CELL_SIZE)
        sprite.x = anchor_x + cell_data[i, 1]
        sprite.y = anchor_y + cell_data[i, 2]
        sprite.z = 2000
        sprite.ox = CELL_SIZE / 2
        sprite.oy = CELL_SIZE / 2
        sprite.zoom_x = cell_data[i, 3] / 100.0
        sprite.zoom_y = cell_data[i, 3] / 100.0
        sprite.angle = cell_data[i, 4]
        sprite.mirror = (cell_data[i, 5] == 1)
        sprite.opacity = cell_data[i, 6] * self.opacity / 255
        sprite.blend_type = cell_data[i, 7]
      end
    end

    # condition: 0 always, 1 on a hit, 2 on a miss. flash_scope: 0 none,
    # 1 the target, 2 the screen, 3 hide the target.
    def animation_process_timing(timing, hit)
      wanted = timing.condition == 0 || (timing.condition == 1 && hit) ||
               (timing.condition == 2 && !hit)
      return unless wanted
      se = timing.se
      Audio.se_play("Audio/SE/" + se.name, se.volume, se.pitch) unless se.name.empty?
      case timing.flash_scope
      when 1
        self.flash(timing.flash_color, timing.flash_duration * 2)
      when 2
        self.viewport.flash(timing.flash_color, timing.flash_duration * 2) if self.viewport != nil
      when 3
        self.flash(nil, timing.flash_duration * 2)
      end
    end

    def x=(x)
      move_cell_sprites(x - self.x, 0)
      super
    end

    def y=(y)
      move_cell_sprites(0, y - self.y)
      super
    end

    private

    # An effect starts from its own blend, colour and opacity and ends any other.
    def start_effect(blend_type, red, green, blue, alpha, opacity)
      self.blend_type = blend_type
      self.color.set(red, green, blue, alpha)
      self.opacity = opacity
      stop_fades
    end

    def stop_fades
      @_whiten_duration = 0
      @_appear_duration = 0
      @_escape_duration = 0
      @_collapse_duration = 0
    end

    def draw_outlined(bitmap, y, text, fill)
      bitmap.font.color = Color.new(0, 0, 0)
      [[-1, -1], [1, -1], [-1, 1], [1, 1]].each do |dx, dy|
        bitmap.draw_text(dx, y + dy, 160, 36, text, 1)
      end
      bitmap.font.color = fill
      bitmap.draw_text(0, y, 160, 36, text, 1)
    end

    def update_damage
      @_damage_duration -= 1
      elapsed = DAMAGE_FRAMES - @_damage_duration
      @_damage_sprite.y += DAMAGE_HOP[elapsed - 1] if elapsed <= DAMAGE_HOP.size
      # The last ten frames fade the figure out.
      @_damage_sprite.opacity = @_damage_duration * 25 if @_damage_duration < 10
      dispose_damage if @_damage_duration == 0
    end

    def make_cell_sprites(animation)
      bitmap = RPG::Cache.animation(animation.animation_name, animation.animation_hue)
      @@_reference_count[bitmap] = (@@_reference_count[bitmap] || 0) + 1
      sprites = []
      ANIMATION_CELLS.times do
        sprite = ::Sprite.new(self.viewport)
        sprite.bitmap = bitmap
        sprite.visible = false
        sprites.push(sprite)
      end
      sprites
    end

    def release_cell_sprites(sprites)
      bitmap = sprites[0].bitmap
      if bitmap != nil and @@_reference_count.include?(bitmap)
        @@_reference_count[bitmap] -= 1
        if @@_reference_count[bitmap] <= 0
          @@_reference_count.delete(bitmap)
          bitmap.dispose
        end
      end
      sprites.each { |sprite| sprite.dispose }
    end

    def move_cell_sprites(dx, dy)
      [@_animation_sprites, @_loop_animation_sprites].each do |sprites|
        next if sprites == nil
        sprites.each do |sprite|
          sprite.x += dx
          sprite.y += dy
        end
      end
    end

    # Where the cells of an animation are centred: above, on or below the
    # battler (0, 1, 2), or on the screen (3).
    def animation_anchor(position)
      if position == 3
        return [320, 240] if self.viewport == nil
        return [self.viewport.rect.width / 2, self.viewport.rect.height - 160]
      end
      # The stub sprite has no source rectangle.
      rect = self.src_rect || Rect.new(0, 0, 0, 0)
      x = self.x - self.ox + rect.width / 2
      y = self.y - self.oy
      y += rect.height / 2 if position == 1
      y += rect.height if position == 2
      [x, y]
    end

    def shown_elsewhere?(animation)
      return false unless animation.position == 3
      if @@_animations_frame != Graphics.frame_count
        @@_animations_frame = Graphics.frame_count
        @@_animations.clear
      end
      return true if @@_animations.include?(animation)
      @@_animations.push(animation)
      false
    end
  end

  # Rain, storm or snow over the map: up to 40 particles drifting down.
  class Weather
    PARTICLES = 40
    attr_reader :type, :max, :ox, :oy

    def initialize(viewport = nil)
      @type = 0
      @max = 0
      @ox = 0
      @oy = 0
      white = Color.new(255, 255, 255, 255)
      faint = Color.new(255, 255, 255, 128)
      # A streak falling to the left.
      @rain_bitmap = Bitmap.new(7, 56)
      for i in 0..6
        @rain_bitmap.fill_rect(6 - i, i * 8, 1, 8, white)
      end
      # A wider, softer streak.
      @storm_bitmap = Bitmap.new(34, 64)
      for i in 0..31
        @storm_bitmap.fill_rect(33 - i, i * 2, 1, 2, faint)
        @storm_bitmap.fill_rect(32 - i, i * 2, 1, 2, white)
        @storm_bitmap.fill_rect(31 - i, i * 2, 1, 2, faint)
      end
      # A round flake.
      @snow_bitmap = Bitmap.new(6, 6)
      @snow_bitmap.fill_rect(0, 1, 6, 4, faint)
      @snow_bitmap.fill_rect(1, 0, 4, 6, faint)
      @snow_bitmap.fill_rect(1, 2, 4, 2, white)
      @snow_bitmap.fill_rect(2, 1, 2, 4, white)
      @sprites = []
      PARTICLES.times do
        sprite = ::Sprite.new(viewport)
        sprite.z = 1000
        sprite.visible = false
        sprite.opacity = 0
        @sprites.push(sprite)
      end
    end

    def dispose
      @sprites.each { |sprite| sprite.dispose }
      @rain_bitmap.dispose
      @storm_bitmap.dispose
      @snow_bitmap.dispose
    end

    # 0 none, 1 rain, 2 storm, 3 snow.
    def type=(type)
      return if @type == type
      @type = type
      bitmap = case type
               when 1 then @rain_bitmap
               when 2 then @storm_bitmap
               when 3 then @snow_bitmap
               end
      @sprites.each { |sprite| sprite.bitmap = bitmap }
      show_particles
    end

    def ox=(ox)
      return if @ox == ox
      @ox = ox
      @sprites.each { |sprite| sprite.ox = @ox }
    end

    def oy=(oy)
      return if @oy == oy
      @oy = oy
      @sprites.each { |sprite| sprite.oy = @oy }
    end

    def max=(max)
      max = 0 if max < 0
      max = PARTICLES if max > PARTICLES
      return if @max == max
      @max = max
      show_particles
    end

    def update
      return if @type == 0
      @sprites[0, @max].each do |sprite|
        case @type
        when 1
          sprite.x -= 2
          sprite.y += 16
          sprite.opacity -= 8
        when 2
          sprite.x -= 8
          sprite.y += 16
          sprite.opacity -= 12
        when 3
          sprite.x -= 2
          sprite.y += 8
          sprite.opacity -= 8
        end
        # Off the screen or faded out: start again somewhere above it.
        x = sprite.x - @ox
        y = sprite.y - @oy
        if sprite.opacity < 64 or x < -50 or x > 750 or y < -300 or y > 500
          sprite.x = rand(800) - 50 + @ox
          sprite.y = rand(800) - 200 + @oy
          sprite.opacity = 255
        end
      end
    end

    private

    def show_particles
      @sprites.each_with_index do |sprite, i|
        sprite.visible = (@type != 0 and i < @max)
      end
    end
  end
end
