# The game library, as far as scripts need it to load: the same names and
# signatures, methods that do nothing and neutral results. Nothing is drawn,
# played or read from the keyboard. What the game hands out as objects (a sprite's
# colour, a window's cursor rectangle, the size of a text) is an object here too,
# so scripts can call its methods. Plain Ruby that 1.8 and 3.1 both read.

# The game's Ruby has zlib built in; scripts unpack data with it.
require 'zlib'

module Audio
  def self.bgm_play(filename, volume = 100, pitch = 50); end
  def self.bgs_play(filename, volume = 100, pitch = 50); end
  def self.me_play(filename, volume = 100, pitch = 50); end
  def self.se_play(filename, volume = 100, pitch = 50); end
  def self.bgm_stop; end
  def self.bgs_stop; end
  def self.me_stop; end
  def self.se_stop; end
  def self.bgm_fade(time); end
  def self.bgs_fade(time); end
  def self.me_fade(time); end
end

module Graphics
  @frame_rate = 40
  @frame_count = 0
  class << self
    attr_accessor :frame_rate, :frame_count
  end
  def self.update; end
  def self.freeze; end
  def self.transition(duration = 8, filename = nil, vague = 40); end
  def self.frame_reset; end
end

module Input
  DOWN = 2
  LEFT = 4
  RIGHT = 6
  UP = 8
  A = 11
  B = 12
  C = 13
  X = 14
  Y = 15
  Z = 16
  L = 17
  R = 18
  SHIFT = 21
  CTRL = 22
  ALT = 23
  F5 = 25
  F6 = 26
  F7 = 27
  F8 = 28
  F9 = 29
  def self.update; end
  def self.press?(num); false; end
  def self.trigger?(num); false; end
  def self.repeat?(num); false; end
  def self.dir4; 0; end
  def self.dir8; 0; end
end

class RGSSError < StandardError
end

# Raised by the game when a script runs for a long time without Graphics.update;
# no StandardError, so a plain rescue does not take it.
class Hangup < Exception
end

# Colours and tones are saved in the game's data files as four doubles each,
# little-endian (Marshal's _dump and _load).
class Color
  attr_accessor :red, :green, :blue, :alpha
  def initialize(red, green, blue, alpha = 255)
    @red = red
    @green = green
    @blue = blue
    @alpha = alpha
  end
  def set(red, green, blue, alpha = 255); end
  def _dump(level)
    [@red, @green, @blue, @alpha].map { |v| v.to_f }.pack('E4')
  end
  def self._load(bytes)
    new(*bytes.unpack('E4'))
  end
end

class Tone
  attr_accessor :red, :green, :blue, :gray
  def initialize(red, green, blue, gray = 0)
    @red = red
    @green = green
    @blue = blue
    @gray = gray
  end
  def set(red, green, blue, gray = nil); end
  def _dump(level)
    [@red, @green, @blue, @gray].map { |v| v.to_f }.pack('E4')
  end
  def self._load(bytes)
    new(*bytes.unpack('E4'))
  end
end

class Rect
  attr_accessor :x, :y, :width, :height
  def initialize(x, y, width, height)
    @x = x
    @y = y
    @width = width
    @height = height
  end
  def set(x, y, width, height); end
  def empty
    @x = @y = @width = @height = 0
    self
  end
end

class Font
  @default_name = "Arial"
  @default_size = 22
  @default_bold = false
  @default_italic = false
  @default_color = Color.new(255, 255, 255, 255)
  class << self
    attr_accessor :default_name, :default_size, :default_bold, :default_italic, :default_color
  end
  def self.exist?(name); false; end

  attr_accessor :name, :size, :bold, :italic, :color
  # The colour is the default object itself, shared by every font made from it.
  def initialize(name = Font.default_name, size = Font.default_size)
    @name = name
    @size = size
    @bold = Font.default_bold
    @italic = Font.default_italic
    @color = Font.default_color
  end
end

class Bitmap
  attr_accessor :font
  # Neither the file nor the size is kept: there is nothing to draw on.
  def initialize(file_or_width, height = nil)
    @font = Font.new
  end
  def dispose; end
  def disposed?; true; end
  def width; 0; end
  def height; 0; end
  def rect; Rect.new(0, 0, 0, 0); end
  def blt(x, y, src_bitmap, src_rect, opacity = 255); end
  def stretch_blt(dest_rect, src_bitmap, src_rect, opacity = 255); end
  def fill_rect(x_or_rect, y_or_color, width = nil, height = nil, color = nil); end
  def clear; end
  def get_pixel(x, y); Color.new(0, 0, 0); end
  def set_pixel(x, y, color); end
  def hue_change(hue); end
  def draw_text(x_or_rect, y_or_str, width_or_align = 0, height = nil, str = nil, align = 0); end
  # A rough measure for scripts that place text by it: the font's size high, half
  # of it wide per character.
  def text_size(str)
    size = @font.respond_to?(:size) && @font.size.is_a?(Numeric) ? @font.size.to_i : Font.default_size.to_i
    Rect.new(0, 0, str.to_s.length * size / 2, size)
  end
end

class Table
  def initialize(xsize, ysize = nil, zsize = nil); end
  def resize(xsize, ysize = nil, zsize = nil); end
  def xsize; 0; end
  def ysize; 0; end
  def zsize; 0; end
  def [](x, y = nil, z = nil); 0; end
  def []=(x, y_or_val = nil, z_or_val = nil, val = nil); end
  # In the game's data files: dimensions, sizes and element count as 32-bit words,
  # then the elements as 16-bit ones. A table read from a file keeps those bytes,
  # so saving it gives them back; one made here holds nothing.
  def _dump(level)
    @dumped || [1, 0, 1, 1, 0].pack('V5')
  end
  def self._load(bytes)
    table = allocate
    table.instance_variable_set(:@dumped, bytes)
    table
  end
end

class Viewport
  attr_accessor :rect, :visible, :z, :ox, :oy, :color, :tone
  def initialize(x_or_rect, y = nil, width = nil, height = nil)
    @rect = Rect.new(0, 0, 0, 0)
    @visible = false
    @z = 0
    @ox = 0
    @oy = 0
    @color = Color.new(0, 0, 0, 0)
    @tone = Tone.new(0, 0, 0, 0)
  end
  def dispose; end
  def disposed?; true; end
  def flash(color, duration); end
  def update; end
end

class Sprite
  attr_accessor :bitmap, :src_rect, :visible, :x, :y, :z, :ox, :oy, :zoom_x, :zoom_y,
                :angle, :mirror, :bush_depth, :opacity, :blend_type, :color, :tone
  def initialize(viewport = nil)
    @viewport = viewport
    @visible = false
    @x = 0
    @y = 0
    @z = 0
    @ox = 0
    @oy = 0
    @zoom_x = 1.0
    @zoom_y = 1.0
    @angle = 0
    @mirror = false
    @bush_depth = 0
    @opacity = 255
    @blend_type = 0
    @src_rect = Rect.new(0, 0, 0, 0)
    @color = Color.new(0, 0, 0, 0)
    @tone = Tone.new(0, 0, 0, 0)
  end
  def dispose; end
  def disposed?; true; end
  def flash(color, duration); end
  def update; end
  def viewport; nil; end
end

class Plane
  attr_accessor :bitmap, :visible, :z, :ox, :oy, :zoom_x, :zoom_y, :opacity, :blend_type,
                :color, :tone
  def initialize(viewport = nil)
    @viewport = viewport
    @visible = false
    @z = 0
    @ox = 0
    @oy = 0
    @zoom_x = 1.0
    @zoom_y = 1.0
    @opacity = 255
    @blend_type = 0
    @color = Color.new(0, 0, 0, 0)
    @tone = Tone.new(0, 0, 0, 0)
  end
  def dispose; end
  def disposed?; true; end
  def viewport; nil; end
end

class Tilemap
  attr_accessor :tileset, :autotiles, :map_data, :flash_data, :priorities, :visible, :ox, :oy
  def initialize(viewport = nil)
    @viewport = viewport
    @autotiles = []
    @map_data = Table.new(0)
    @flash_data = Table.new(0)
    @priorities = Table.new(0)
    @visible = false
    @ox = 0
    @oy = 0
  end
  def dispose; end
  def disposed?; true; end
  def update; end
  def viewport; nil; end
end

class Window
  attr_accessor :windowskin, :contents, :stretch, :cursor_rect, :active, :visible, :pause,
                :x, :y, :width, :height, :z, :ox, :oy, :opacity, :back_opacity, :contents_opacity
  def initialize(viewport = nil)
    @stretch = true
    @x = 0
    @y = 0
    @width = 0
    @height = 0
    @z = 0
    @ox = 0
    @oy = 0
    @opacity = 255
    @back_opacity = 255
    @contents_opacity = 255
    @cursor_rect = Rect.new(0, 0, 0, 0)
  end
  def dispose; end
  def disposed?; true; end
  def update; end
  def viewport; nil; end
end
