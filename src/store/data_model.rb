# The script collection of the open project and every operation on it.
# The window side calls these functions through short expressions; it never
# reads the file itself. Names, code and texts are byte Strings (binary), so
# matching and offsets work on bytes.
require "zlib"
require "etc"

# The loader takes only the encoding marks of encodings the interpreter has loaded
# already, so no name in a file makes it look for a library. These are the ones
# the texts of games are marked with (Western, Cyrillic, Japanese, Chinese,
# Korean, and Unicode's other forms), loaded now.
%w[Windows-1250 Windows-1251 Windows-1252 ISO-8859-1 Shift_JIS Windows-31J EUC-JP GBK GB18030 Big5 CP950 EUC-KR
   CP949 UTF-16LE UTF-16BE UTF-32LE UTF-32BE].each do |name|
  Encoding.find(name)
rescue ArgumentError
end

# The names (lower case) of the encodings a string of a script file may be marked
# with: those loaded now, as every program of Scrivel starts. Fixed here, so what
# one command takes, every other command in any process takes too, whatever a
# script run or a manifest loads later. Encoding#inspect tells an encoding whose
# library is still to be loaded; neither loads it.
module StoreEncodings
  NAMES = Encoding.list.reject { |e| e.inspect.end_with?("(autoload)>") }
                  .flat_map { |e| e.names.map { |n| n.b.downcase } }.to_h { |n| [n, true] }.freeze

  # The loaded encoding of that name, in any case; nil for one that is not loaded
  # (nothing is loaded to find it).
  def self.find(name)
    return nil unless NAMES.key?(name.b.downcase)
    Encoding.find(name)
  rescue ArgumentError
    nil
  end
end unless defined?(StoreEncodings)

$scripts = []
$script_index = nil
# Decompressed texts, keyed by the (frozen) code String they came from.
$script_texts = {}.compare_by_identity

# The data model's own failures: a message for the user, without the place in this
# program where it was raised (the bridge puts the place of an error in front).
def store_error(text)
  raise RuntimeError, text, []
end

# --- Bounds ------------------------------------------------------------------
# What one file can make the program do, whatever it holds: a 1 MB zlib stream
# may inflate to 1 GB. Real games stay far below these (the largest script known
# holds about 0.7 MB of text, the largest collection about 5 MB).
module StoreBounds
  FILE = 64 << 20             # bytes of a script file
  SCRIPT_TEXT = 16 << 20      # bytes of text in one script
  COLLECTION_TEXT = 64 << 20  # bytes of text in all scripts together
  SEARCH_ROWS = 100_000       # rows one search gives
  # Garbage a search may leave (bytes asked of the allocator and object slots of
  # 40 bytes) before the collector, paused while it searches, runs again.
  SEARCH_GARBAGE = 64 << 20
  # Bytes of a stream inflated at a time: deflate packs at most about 1,000 to 1,
  # so one piece makes at most about 4 MB of text.
  INFLATE_PIECE = 4096
end unless defined?(StoreBounds)

def megabytes(bytes)
  "#{bytes >> 20} MB"
end

# A zlib stream whose text would pass its bound; no more than the bound (and one
# piece) was inflated.
class TextTooLarge < Zlib::Error; end

# The text of a zlib stream, inflated piece by piece and given up as soon as it
# passes limit bytes. Reads as Zlib::Inflate.inflate does: what follows the end
# of the stream is not looked at. spent: [bytes], grows by the text made, also
# when the stream turns out damaged or too large.
def inflate_text(code, limit, spent = nil)
  z = Zlib::Inflate.new
  text = "".b
  at = 0
  n = code.bytesize
  while at < n && !z.finished?
    text << z.inflate(code.byteslice(at, StoreBounds::INFLATE_PIECE))
    at += StoreBounds::INFLATE_PIECE
    raise TextTooLarge, "more than #{limit} bytes" if text.bytesize > limit
  end
  text << z.finish unless z.finished?
  raise TextTooLarge, "more than #{limit} bytes" if text.bytesize > limit
  text
ensure
  spent[0] += text.bytesize if spent && text
  z.close if z
end

# --- Checking outside data before Marshal loads it -------------------------
# Marshal.load can instantiate any class and run its hooks, so script files and
# clipboard data are walked first; only what a script collection can hold passes:
# nil, true, false, Integer, Float, String, Array, links to objects already seen,
# and the encoding of a String: the marks E true and E false, or the name of an
# encoding already loaded.

class MarshalCheck
  # Where each element of an Array at the top starts, for messages.
  attr_reader :starts

  def initialize(data, what)
    @data = data.b
    @what = what
    @pos = 0
    @objects = 0  # entries of Marshal's object table so far
    @symbols = [] # names of the symbols so far, for symlinks
    @encoding_names = {} # object table entries that are encoding names
    @starts = []
  end

  # Walks one complete object after the version; returns normally or raises.
  def check
    refuse("empty data") if @data.empty?
    major = byte
    minor = byte
    refuse("Marshal format #{major}.#{minor}, not 4.8") unless major == 4 && minor == 8
    # Remaining element counts of the open Arrays; iterative, so nesting cannot
    # exhaust the stack here (and is capped before Marshal itself recurses).
    open = [1]
    until open.empty?
      if open[-1] == 0
        open.pop
        next
      end
      open[-1] -= 1
      @starts << @pos if open.size == 2
      n = value
      next unless n
      refuse("Arrays nested too deeply") if open.size > 64
      open << n
    end
  end

  # Marshal.load reads one object and ignores what follows it; in a file that is
  # data a save would drop.
  def check_nothing_follows
    rest = @data.bytesize - @pos
    refuse("#{rest} #{rest == 1 ? "byte" : "bytes"} after the end of the data (from byte #{@pos})") if rest > 0
  end

  private

  def refuse(found)
    store_error("#{@what}: #{found}")
  end

  def type_name(type)
    {
      "{" => "a Hash", "}" => "a Hash with default", "o" => "an object",
      "C" => "a String or Array of a user class", "u" => "a custom-dumped object (_dump)",
      "U" => "a custom-marshalled object (marshal_dump)", "S" => "a Struct", "/" => "a Regexp",
      "c" => "a Class", "m" => "a Module", "M" => "a Class or Module", "e" => "an extended object",
      "d" => "a data object", ":" => "a Symbol", ";" => "a Symbol", "I" => "instance variables"
    }[type]
  end

  def found(type, at)
    desc = type_name(type) || "unknown Marshal type #{type.dump}"
    refuse("found #{desc} at byte #{at}")
  end

  def byte
    b = @data.getbyte(@pos)
    refuse("data ends early (truncated at byte #{@pos})") unless b
    @pos += 1
    b
  end

  # Marshal's packed integer.
  def long
    c = byte
    c -= 256 if c > 127
    return 0 if c == 0
    return c - 5 if c > 4
    return c + 5 if c < -4
    n = 0
    if c > 0
      c.times { |i| n |= byte << (8 * i) }
    else
      (-c).times { |i| n |= byte << (8 * i) }
      n -= 1 << (8 * -c)
    end
    n
  end

  def skip(count)
    refuse("bad length #{count} at byte #{@pos}") if count < 0
    refuse("data ends early (truncated at byte #{@data.bytesize})") if @pos + count > @data.bytesize
    @pos += count
  end

  def bytes
    len = long
    start = @pos
    skip(len)
    @data.byteslice(start, len)
  end

  # Reads one value; returns the element count when it opened an Array.
  def value
    at = @pos
    t = byte.chr
    case t
    when "0", "T", "F" then nil
    when "i" then long; nil
    when "l"
      sign = byte.chr
      refuse("bad Integer sign at byte #{at + 1}") unless sign == "+" || sign == "-"
      skip(long * 2)
      @objects += 1
      nil
    when "f" then bytes; @objects += 1; nil
    when '"' then bytes; @objects += 1; nil
    when "["
      n = long
      refuse("bad Array length #{n} at byte #{at}") if n < 0
      @objects += 1
      n
    when "@"
      index = long
      refuse("link to an object not seen before at byte #{at}") unless index >= 0 && index < @objects
      nil
    when "I" then string_ivars(at); nil
    else found(t, at)
    end
  end

  # A String with its encoding: I, the String, a count, then :E true/false or
  # :encoding "name".
  def string_ivars(at)
    t = byte.chr
    # Named when it is something refused anyway (a Regexp carries its encoding too).
    found(type_name(t) ? t : "I", type_name(t) ? at + 1 : at) unless t == '"'
    bytes
    @objects += 1
    count = long
    found("I", at) if count < 0
    count.times do
      name = symbol
      v_at = @pos
      v = byte.chr
      case name
      when "E" then refuse("bad encoding flag at byte #{v_at}") unless v == "T" || v == "F"
      when "encoding" then encoding_name(v, v_at)
      else refuse("found instance variable #{name.dump} at byte #{at}")
      end
    end
  end

  # The name of an encoding that is loaded, or a link to one such name: Ruby
  # writes a name that comes again as a link to where it came first.
  def encoding_name(type, at)
    case type
    when '"'
      enc = bytes
      unless loaded_encoding?(enc)
        refuse("found the encoding #{enc.dump}, which is not one of the loaded encodings, at byte #{at}")
      end
      @encoding_names[@objects] = true
      @objects += 1
    when "@" then refuse("bad encoding name at byte #{at}") unless @encoding_names.key?(long)
    else refuse("bad encoding name at byte #{at}")
    end
  end

  # Names are looked up as Ruby does, in any case.
  def loaded_encoding?(name)
    StoreEncodings::NAMES.key?(name.b.downcase)
  end

  def symbol
    at = @pos
    case byte.chr
    when ":"
      name = bytes
      @symbols << name
      name
    when ";"
      index = long
      refuse("link to a symbol not seen before at byte #{at}") unless index >= 0 && index < @symbols.size
      @symbols[index]
    else found("I", at)
    end
  end
end

# Returns the loaded object and where the elements of an Array at its top start.
# whole: nothing may follow the object.
def safe_marshal_load(data, what, whole = false)
  check = MarshalCheck.new(data, what)
  check.check
  check.check_nothing_follows if whole
  [Marshal.load(data), check.starts]
end

def kind_of_value(v)
  case v
  when nil then "nil"
  when true, false then v.to_s
  when Integer then "an Integer"
  when Float then "a Float"
  when String then "a String"
  when Array then "an Array"
  else "a #{v.class}"
  end
end

# Why a value is not a script record [Integer id, String name, String code]; nil
# when it is one.
def record_problem(s)
  return "it is #{kind_of_value(s)}, not a record [id, name, code]" unless s.is_a?(Array)
  return "it has #{s.size} fields, not 3 (id, name, code)" unless s.size == 3
  return "its id is #{kind_of_value(s[0])}, not an Integer" unless s[0].is_a?(Integer)
  return "its name is #{kind_of_value(s[1])}, not a String" unless s[1].is_a?(String)
  return "its code is #{kind_of_value(s[2])}, not a String" unless s[2].is_a?(String)
  nil
end

def check_collection(loaded, what, starts)
  store_error("#{what}: found #{kind_of_value(loaded)}, not an Array of scripts") unless loaded.is_a?(Array)
  loaded.each_with_index do |s, i|
    problem = record_problem(s) or next
    at = starts[i] ? " (at byte #{starts[i]})" : ""
    store_error("#{what}: record #{i}#{at}: #{problem}")
  end
end

# --- The collection ---------------------------------------------------------

# Code Strings are frozen once they are in the collection, so a cached text can
# never go stale behind the cache's back.
def adopt_code(code)
  return code unless code.is_a?(String)
  return code if code.frozen? && code.encoding == Encoding::BINARY
  code = code.frozen? ? code.b : code.force_encoding(Encoding::BINARY)
  code.freeze
end

def binary_string(s)
  s.is_a?(String) && s.encoding != Encoding::BINARY ? s.b : s
end

# --- Encoding marks -----------------------------------------------------------
# Ruby 1.9 and later mark the Strings they write with an encoding: E true (UTF-8),
# E false (US-ASCII) or an encoding's name. The collection holds names and code as
# binary Strings; the marks a record's name and code came with (from the file or
# the clipboard) stay on the record, in @marks: [name mark, code mark, the name as
# it came], each mark an Encoding or nil. Dumping gives them back, so an untouched
# record is written as it was read, and strings that had no mark get none.
# A record keeps its marks when its strings change. A changed name is text typed
# in the editor, which is UTF-8: when the old mark cannot describe it (US-ASCII, or
# another encoding, for a name with non-ASCII bytes) it is marked UTF-8 instead,
# so the game reads the name that was typed.

def string_mark(s)
  s.is_a?(String) && s.encoding != Encoding::BINARY ? s.encoding : nil
end

# Called with the marks taken before the record's strings became binary.
def keep_marks(record, name_mark, code_mark)
  return unless name_mark || code_mark
  record.instance_variable_set(:@marks, [name_mark, code_mark, record[1]])
end

def marked_name(name, mark, original)
  return mark if name.equal?(original) || name.b == original
  return mark if mark == Encoding::UTF_8 || (mark.ascii_compatible? && name.ascii_only?)
  Encoding::UTF_8
end

# The String as it is dumped: a copy carrying its mark, or the binary String.
# copies: per dump, so a String that several records share stays one object.
def dump_string(v, mark, copies)
  return binary_string(v) unless mark && v.is_a?(String)
  copies[v] ||= v.b.force_encoding(mark)
end

def dump_record(s, copies)
  return s unless s.is_a?(Array)
  copies[s] ||= begin
    marks = s.instance_variable_get(:@marks)
    name_mark = marks && marks[0] && s[1].is_a?(String) ? marked_name(s[1], marks[0], marks[2]) : nil
    s.each_with_index.map do |v, i|
      dump_string(v, i == 1 ? name_mark : (i == 2 && marks ? marks[1] : nil), copies)
    end
  end
end

def script_text(code)
  text = $script_texts[code]
  return text if text
  text = inflate_text(code, StoreBounds::SCRIPT_TEXT)
  $script_texts[code] = text.freeze if code.frozen?
  text
end

def script_label(s)
  "Script '#{s[1]}' (id #{s[0]})"
end

def too_large_message(s)
  "#{script_label(s)}: its text is larger than #{megabytes(StoreBounds::SCRIPT_TEXT)}, the most one script may hold"
end

def damaged_text_message(s, error)
  return too_large_message(s) if error.is_a?(TextTooLarge)
  "#{script_label(s)}: its text is damaged (zlib: #{error.message})"
end

# Bytes of text in the collection but that of the record except; damaged texts
# count nothing.
def collection_text_bytes(except = nil)
  $scripts.sum do |s|
    next 0 if !s.is_a?(Array) || s.equal?(except) || !s[2].is_a?(String)
    begin
      script_text(s[2]).bytesize
    rescue Zlib::Error
      0
    end
  end
end

def collection_too_large_message(s)
  "#{script_label(s)}: with it the texts of the scripts are larger than " \
    "#{megabytes(StoreBounds::COLLECTION_TEXT)} together, the most a collection may hold"
end

# The text of a record; a code String that is no zlib stream fails with a message
# that names the script.
def record_text(s)
  script_text(s[2])
rescue Zlib::Error => e
  store_error(damaged_text_message(s, e))
end

def file_kind(stat)
  case stat.ftype
  when "directory" then "a folder"
  when "fifo" then "a named pipe"
  when "characterSpecial", "blockSpecial" then "a device"
  when "socket" then "a socket"
  else "no regular file"
  end
end

def check_script_file(file, stat, size = stat.size)
  store_error("#{file}: not a script collection: it is #{file_kind(stat)}") unless stat.file?
  return if size <= StoreBounds::FILE
  store_error("#{file}: not a script collection: it is larger than #{megabytes(StoreBounds::FILE)}, " \
              "the most a script file may be")
end

# The bytes of a script file. Only a regular file is read: a named pipe would
# keep the program waiting for good, a device may never end. The name is looked
# at before it is opened (opening a device can do things), and what was opened
# is checked again, through its descriptor, before it is read.
def read_script_file(file)
  check_script_file(file, File.stat(file))
  File.open(file, File::RDONLY | File::NONBLOCK | File::NOCTTY | File::BINARY) do |f|
    stat = f.stat
    check_script_file(file, stat)
    data = f.read(StoreBounds::FILE + 1) || "".b
    check_script_file(file, stat, data.bytesize)  # it may have grown since
    data
  end
end

# Returns the number of records that got a fresh id because an earlier record had
# theirs; fresh_ids false keeps every id as the file has it (what is written back
# then is the file's own). $left_behind_note names the copies of cut-short saves
# that are kept (nil: none).
def load_scripts(file, fresh_ids = true)
  data = read_script_file(file)
  cut_short = clear_left_behind(File.realpath(file))
  $left_behind_note = left_behind_note(file, cut_short)
  begin
    load_script_data(data, "#{file}: not a script collection", file, fresh_ids)
  rescue RuntimeError => e
    raise if cut_short.empty?
    store_error(e.message + cut_short_note(cut_short))
  end
end

# The collection from the bytes of a script file; what: how a refusal of its
# form begins; source: what a refusal of its size names.
def load_script_data(data, what, source = what, fresh_ids = true)
  loaded, starts = safe_marshal_load(data, what, true)
  check_collection(loaded, what, starts)
  # A record linked in twice would be one record in two places.
  seen = {}.compare_by_identity
  loaded.map! { |s| seen.key?(s) ? s.dup : (seen[s] = s) }
  # All marks first: records may share a String, which adopt_code makes binary.
  marks = loaded.map { |s| [string_mark(s[1]), string_mark(s[2])] }
  loaded.each_with_index do |s, i|
    s[1] = binary_string(s[1])
    s[2] = adopt_code(s[2])
    keep_marks(s, *marks[i])
  end
  # Decompressing everything now keeps the first search as fast as the next; a
  # damaged text fails later, in the operation that reads it. Records that share
  # a code String share its text. Text past a bound refuses the file.
  texts = {}.compare_by_identity
  spent = [0]
  loaded.each do |s|
    left = StoreBounds::COLLECTION_TEXT - spent[0]
    if (text = texts[s[2]])
      # Each record costs its text in every search, shared or not.
      spent[0] += text.bytesize
      store_error("#{source}: #{collection_too_large_message(s)}") if spent[0] > StoreBounds::COLLECTION_TEXT
      next
    end
    begin
      texts[s[2]] = inflate_text(s[2], [StoreBounds::SCRIPT_TEXT, left].min, spent).freeze
    rescue TextTooLarge
      store_error("#{source}: #{left < StoreBounds::SCRIPT_TEXT ? collection_too_large_message(s) : too_large_message(s)}")
    rescue Zlib::Error
    end
  end
  renumbered = fresh_ids ? give_duplicates_fresh_ids(loaded) : 0
  $scripts = loaded
  $script_index = nil
  $script_texts = texts
  renumbered
end

# An id names one record: a record whose id an earlier record has gets a fresh one
# that no record has. The fresh ids come from the file alone, so the same file
# always gets the same ones: in list order, each the next free id after its own,
# among those Scrivel gives (from 0 up to 100000000, going round). Returns how
# many got one.
def give_duplicates_fresh_ids(records)
  taken = {}
  records.each { |s| taken[s[0]] = true }
  seen = {}
  count = 0
  records.each do |s|
    if seen.key?(s[0])
      id = s[0] + 1
      id = 0 unless id >= 0 && id < 100000000
      id = (id + 1) % 100000000 while taken.key?(id)
      taken[id] = true
      s[0] = id
      count += 1
    end
    seen[s[0]] = true
  end
  count
end

def get_script_names
  $scripts.map { |s| s[1] }
end

# The first record with that id. Positions by id are kept between calls and
# rebuilt whenever the collection is another one or has changed its size; every
# hit is checked against the record, and a miss looks through the whole list.
def find_script(id)
  index = $script_index
  unless index && index[0].equal?($scripts) && index[1] == $scripts.size
    positions = {}
    $scripts.each_with_index do |s, i|
      positions[s[0]] = i if s.is_a?(Array) && !positions.key?(s[0])
    end
    index = $script_index = [$scripts, $scripts.size, positions]
  end
  pos = index[2][id]
  if pos
    s = $scripts[pos]
    return s if s.is_a?(Array) && s[0] == id
  end
  $scripts.find { |s| s[0] == id }
end

def get_script_name(id)
  s = find_script(id)
  store_error("Invalid script ID") if s.nil? || s[1].nil?
  s[1]
end

def get_script(id)
  s = find_script(id)
  store_error("Invalid script ID") if s.nil? || s[2].nil?
  record_text(s).dup
end

def set_script_contents(id, script)
  s = find_script(id)
  store_error("Invalid script ID") if s.nil?
  text = script.b.freeze
  # Saved, it would be a file the store refuses to open.
  store_error(too_large_message(s)) if text.bytesize > StoreBounds::SCRIPT_TEXT
  store_error(collection_too_large_message(s)) if collection_text_bytes(s) + text.bytesize > StoreBounds::COLLECTION_TEXT
  code = adopt_code(Zlib::Deflate.deflate(text))
  $script_texts.delete(s[2])
  s[2] = code
  $script_texts[code] = text
  nil
end

# The dump of the collection: binary Strings, and the marks the records came with.
def dump_bytes(value)
  copies = {}.compare_by_identity
  Marshal.dump(value.is_a?(Array) ? value.map { |s| dump_record(s, copies) } : value)
end

# The dump of the collection as it would be with these texts (id => text) stored,
# for keeping a version of what the window holds unsaved; the collection itself is
# not changed.
def dump_bytes_with_texts(texts)
  copy = $scripts.map do |s|
    text = s.is_a?(Array) ? texts[s[0]] : nil
    next s unless text
    r = s.dup # the marks (instance variables) come along
    r[2] = Zlib::Deflate.deflate(text.b)
    r
  end
  dump_bytes(copy)
end

# A failure names the user's file and the system's reason, not the temporary file
# or the place in this program.
def save_scripts(filename)
  data = dump_bytes($scripts)
  check_before_writing(data)
  write_file_safely(filename, data)
rescue StandardError => e
  store_error(save_failure(filename, e))
end

# Nothing is written that the loader would refuse to open again: the bytes pass its
# check, and the texts its bounds. Texts are those of the collection's cache.
def check_before_writing(data)
  what = "it would not open again"
  raise "#{what}: it is larger than #{megabytes(StoreBounds::FILE)}" if data.bytesize > StoreBounds::FILE
  safe_check = MarshalCheck.new(data, what)
  safe_check.check
  safe_check.check_nothing_follows
  check_collection($scripts, what, [])
  total = 0
  $scripts.each do |s|
    begin
      total += script_text(s[2]).bytesize
    rescue TextTooLarge
      raise "#{what}: #{too_large_message(s)}"
    rescue Zlib::Error
      next
    end
    raise "#{what}: #{collection_too_large_message(s)}" if total > StoreBounds::COLLECTION_TEXT
  end
  nil
end

# Puts a kept version of the file back as it was, byte for byte, once it has
# passed the check every loaded file passes. The collection is not touched.
def restore_scripts(filename, version)
  data = read_script_file(version)
  what = "#{version}: not a script collection"
  loaded, starts = safe_marshal_load(data, what, true)
  check_collection(loaded, what, starts)
  begin
    write_file_safely(filename, data)
  rescue StandardError => e
    store_error(save_failure(filename, e))
  end
end

def save_reason(e)
  e.is_a?(SystemCallError) && e.errno ? SystemCallError.new(nil, e.errno).message : e.message
end

def save_failure(filename, e)
  "Could not save #{filename}: #{save_reason(e)}"
end

# --- Saving -----------------------------------------------------------------------
# A save writes a temporary file beside the target and renames it over the target,
# so a failed write (full disk, no permission) leaves the old file as it was, and a
# save that is killed leaves the old file or the new one, whole.
# A rename makes a new file, though: it would split a file with several names (hard
# links) from its other names, and give a file whose owner or group this user
# cannot keep to this user. Such a file is written in place, as common editors do,
# and kept safe meanwhile by two copies beside it, the file as it was (".old") and
# what is to be saved (".new"): a failed write puts the old bytes back and says
# so; a kill leaves the copies, and whatever the file holds then, one of them is
# whole.
# The files beside the target are ".NAME.scrivel-HOST-PID-RANDOM.KIND". Those a
# save that was killed left behind are removed by the next save or open of NAME
# once their writer is gone (no process on this host has PID, or the one that has
# it started after the file was last written: the number was given again, after a
# restart say): a ".tmp" always, copies when the file equals one of them; copies
# of a file that is neither are left and named. Other names, files of other hosts
# (in a shared folder) and those of live writers stay.

def save_host
  Etc.uname[:nodename].to_s.b.gsub(/[^A-Za-z0-9.-]/n, "_")
rescue StandardError
  "".b
end

def temporary_prefix(target)
  ".".b + File.basename(target).b + ".scrivel-" + save_host + "-"
end

# The name without its kind; copies of one save share it.
def temporary_stem(target)
  File.join(File.dirname(target).b, temporary_prefix(target) + format("%d-%08x.", Process.pid, rand(1 << 32)))
end

# When the process started, in seconds since the epoch; nil when that cannot be told.
def process_start_time(pid)
  stat = File.read("/proc/#{pid}/stat")
  # After the name in brackets, which may hold anything: field 22, the start in
  # clock ticks after boot.
  ticks = stat[(stat.rindex(")") + 2)..].split(" ")[19]
  boot = File.read("/proc/stat")[/^btime (\d+)/, 1]
  ticks && boot && boot.to_i + ticks.to_f / Etc.sysconf(Etc::SC_CLK_TCK)
rescue StandardError
  nil
end

def writer_gone?(pid, written)
  begin
    Process.kill(0, pid)
  rescue Errno::ESRCH
    return true
  rescue Errno::EPERM # it lives, as another user's
  end
  started = process_start_time(pid)
  # The start time is known to a second or so.
  !started.nil? && started > written + 2
end

# The files that saves of target whose writers are gone left behind: paths by
# stem, each a Hash of kind ("tmp", "old", "new") to path.
def left_behind(target)
  dir = File.dirname(target).b
  prefix = temporary_prefix(target)
  found = Hash.new { |h, k| h[k] = {} }
  Dir.children(dir).each do |name|
    name = name.b
    next unless name.start_with?(prefix)
    m = name.byteslice(prefix.bytesize..).match(/\A(\d+)-[0-9a-f]{8}\.(tmp|old|new)\z/n) or next
    path = File.join(dir, name)
    st = File.lstat(path)
    found[path.byteslice(0, path.bytesize - m[2].bytesize)][m[2]] = path if st.file? && writer_gone?(m[1].to_i, st.mtime.to_f)
  end
  found
rescue SystemCallError
  {}
end

def same_bytes?(path, bytes)
  File.size(path) == bytes.bytesize && File.binread(path) == bytes
rescue SystemCallError
  false
end

# Removes what is not needed of what saves of target left behind; returns the
# copies [old, new] of saves that were cut short while the file was written in
# place, which are kept.
def clear_left_behind(target)
  cut_short = []
  left_behind(target).each_value do |files|
    if files.key?("old") || files.key?("new")
      current = (read_script_file(target) rescue nil)
      copies = files.values_at("old", "new").compact
      # A copy the file does not equal may be the only one of what it holds (a lone
      # one too: the save was cut short between removing its two copies).
      unless current && copies.any? { |path| same_bytes?(path, current) }
        cut_short << files.values_at("old", "new")
        next
      end
    end
    files.each_value do |path|
      File.unlink(path)
    rescue SystemCallError
    end
  end
  cut_short
end

# Copies [old, new] of a cut-short save, either may be nil.
def cut_short_copies(pair)
  old, new = pair
  [old && "the file as it was is in #{old}", new && "what was being saved in #{new}"].compact.join(", ")
end

def cut_short_note(pairs)
  return "" if pairs.empty?
  "; a save of it was cut short: #{cut_short_copies(pairs.first)}"
end

# For a file that loads nonetheless: which copies stay beside it, and what to do.
def left_behind_note(file, pairs)
  return nil if pairs.empty?
  "#{file}: a save of it was cut short and its copies were kept beside it, as the file holds neither: " +
    pairs.map { |p| cut_short_copies(p) }.join("; ") + ". Look at them, and remove them once they are not needed."
end

# Whether the file's mode lets this user write it. Root may write any file, but
# one that nobody may write was made read-only on purpose, and stays so.
def writable_by_mode?(stat)
  return stat.mode & 0222 != 0 if Process.euid == 0
  bits = if stat.uid == Process.euid then 0200
         elsif stat.gid == Process.egid || Process.groups.include?(stat.gid) then 0020
         else 0002
         end
  stat.mode & bits != 0
end

def written_in_place?(stat)
  return true if stat.nlink > 1
  return false if Process.euid == 0 # root gives the new file the old owner
  stat.uid != Process.euid || !(stat.gid == Process.egid || Process.groups.include?(stat.gid))
end

# A new file holding data, on disk before this returns; like is the file whose
# owner and mode it takes (nil: the new file's own). Removed again on failure.
def write_new_file(path, data, mode, like = nil)
  created = false
  File.open(path, File::WRONLY | File::CREAT | File::EXCL | File::BINARY, mode) do |f|
    created = true
    if like
      # Owner first (only root may give a file away), then the bits it clears.
      begin
        f.chown(like.uid, like.gid)
      rescue SystemCallError
      end
      f.chmod(mode)
    end
    f.write(data)
    f.flush
    f.fsync
  end
rescue Exception
  begin
    File.unlink(path) if created
  rescue SystemCallError
  end
  raise
end

def sync_folder(dir)
  File.open(dir, "r") { |d| d.fsync } rescue nil
end

def write_file_safely(filename, data)
  target = File.symlink?(filename) ? File.realpath(filename) : filename
  old = File.exist?(target) ? File.stat(target) : nil
  # A rename would put a file where a named pipe or a device was.
  raise Errno::EISDIR, target if old && old.directory?
  raise "it is #{file_kind(old)}, not a regular file" if old && !old.file?
  # Renaming would replace even a file the user may not write; refuse as writing would.
  raise Errno::EACCES, target if old && !(writable_by_mode?(old) && File.writable?(target))
  $left_behind_note = left_behind_note(filename, clear_left_behind(target))
  if old && written_in_place?(old)
    write_in_place(target, old, data)
  else
    tmp = temporary_stem(target) + "tmp"
    write_new_file(tmp, data, old ? old.mode & 07777 : 0666, old)
    begin
      File.rename(tmp, target)
    rescue Exception
      File.unlink(tmp) rescue nil
      raise
    end
    sync_folder(File.dirname(target))
  end
  nil
end

# A write in place that failed, and so did putting the old bytes back.
class DamagedInPlace < StandardError; end

def write_in_place(target, old, data)
  stem = temporary_stem(target)
  copies = []
  File.open(target, File::RDWR | File::NONBLOCK | File::NOCTTY | File::BINARY) do |f|
    f.sync = true
    st = f.stat
    raise "it changed while it was saved" unless st.file? && st.dev == old.dev && st.ino == old.ino
    previous = f.read(StoreBounds::FILE + 1) || "".b
    raise "it is larger than #{megabytes(StoreBounds::FILE)}, too large to keep a copy of" if previous.bytesize > StoreBounds::FILE
    # Each copy whole before it has its name, and both before the file is touched.
    [["old", previous], ["new", data]].each do |kind, bytes|
      write_new_file(stem + "tmp", bytes, 0600)
      File.rename(stem + "tmp", stem + kind)
      copies << stem + kind
    end
    sync_folder(File.dirname(target))
    begin
      f.rewind
      f.write(data)
      f.truncate(data.bytesize)
      f.fsync
    rescue SystemCallError, IOError => e
      begin
        f.rewind
        f.write(previous)
        f.truncate(previous.bytesize)
        f.fsync
      rescue SystemCallError, IOError
        copies = [] # they are all that is whole now
        raise DamagedInPlace, "#{save_reason(e)}; putting the file back failed too, so it may be damaged: " \
                              "it was as #{stem}old holds it, what was to be saved is in #{stem}new"
      end
      raise
    end
  end
  nil
ensure
  (copies || []).each do |path|
    File.unlink(path)
  rescue SystemCallError
  end
end

def is_main?(id)
  !$scripts.empty? && $scripts[-1][0] == id
end

def id_exists?(id)
  return true if id.nil?
  $scripts.any? { |s| s[0] == id }
end

def insert(pos = -1, script = "", name = "", id = nil, deflate = true)
  id = rand(100000000) while id_exists?(id)
  pos = $scripts.empty? ? 0 : $scripts.size - 1 if pos == -1
  # Past the end Array#insert would pad with nil records.
  pos = $scripts.size if pos > $scripts.size
  script = Zlib::Deflate.deflate(script) if deflate
  $scripts.insert(pos, [id, binary_string(name), adopt_code(script)])
  $script_index = nil
  pos
end

def paste(pos = -1)
  # The clipboard's block may be longer than the record it holds: what follows is
  # not looked at.
  what = "Pasted data: not a script record"
  record, = safe_marshal_load($pasted, what)
  problem = record_problem(record)
  store_error("#{what}: #{problem}") if problem
  # A damaged text is pasted as it came, as a file loads it; one past a bound is not.
  begin
    text = inflate_text(record[2], StoreBounds::SCRIPT_TEXT)
  rescue TextTooLarge
    store_error("Pasted data: #{too_large_message(record)}")
  rescue Zlib::Error
    text = nil
  end
  store_error("Pasted data: #{collection_too_large_message(record)}") if text &&
    collection_text_bytes + text.bytesize > StoreBounds::COLLECTION_TEXT
  $pasted = nil
  name_mark, code_mark = string_mark(record[1]), string_mark(record[2])
  pos = insert(pos, record[2], record[1], record[0], false)
  keep_marks($scripts[pos], name_mark, code_mark)
  $script_texts[$scripts[pos][2]] = text.freeze if text
  pos
end

# One record as it goes to the clipboard, with its marks.
def dump(pos)
  Marshal.dump(dump_record($scripts[pos], {}.compare_by_identity))
end

# The same, but carrying another text (the unsaved one of the script's tab): the
# record's id, name and marks, that text compressed.
def dump_with_text(pos, text)
  s = $scripts[pos]
  copy = [s[0], s[1], Zlib::Deflate.deflate(text.b)]
  marks = s.instance_variable_get(:@marks)
  copy.instance_variable_set(:@marks, marks) if marks
  Marshal.dump(dump_record(copy, {}.compare_by_identity))
end

# Moves the record at from to the place to; returns to.
def move_script(from, to)
  store_error("No script at #{from}") unless from.between?(0, $scripts.size - 1)
  store_error("No place #{to}") unless to.between?(0, $scripts.size - 1)
  $scripts.insert(to, $scripts.delete_at(from))
  $script_index = nil
  to
end

def delete(pos)
  s = $scripts.delete_at(pos)
  $script_index = nil
  $script_texts.delete(s[2]) if s.is_a?(Array)
  nil
end

# --- Global search ----------------------------------------------------------
# The rows are those of matching every line on its own (first match per line).
# The whole text is searched at once and each hit is checked on its line, which
# gives the same rows as long as matching never needs to see past the line.

def search_regexp(expr)
  re = expr.is_a?(Regexp) ? expr : Regexp.new(expr.b)
  if re.encoding != Encoding::BINARY && re.encoding != Encoding::US_ASCII
    re = Regexp.new(re.source.b, re.options & 7)
  end
  re
end

# The whole-text scan pattern: after the line's own line feed, the end of a
# line's String is the end of input, where $ and \B hold; in the whole text they
# may not. Those two also accept right after a line feed there, so every match
# of a line is a match of the scan. Returns nil when only line-by-line is exact.
def search_scan_regexp(re)
  return nil if (re.options & Regexp::EXTENDED) != 0
  src = re.source
  # Anchors to the whole input, lookaround, absent and conditional groups,
  # atomic groups and possessive repeats, and inline extended mode.
  return nil if src.b =~ /\\[AzZGK]|\(\?(?:[=!~(>]|<[=!])|[*+?}]\+|\(\?[a-z-]*x/n
  return re unless src.include?("$") || src.include?("\\B")
  out = "".b
  depth = 0
  i = 0
  bytes = src.b
  n = bytes.bytesize
  while i < n
    c = bytes.byteslice(i, 1)
    if c == "\\"
      pair = bytes.byteslice(i, 2)
      out << (depth == 0 && pair == "\\B" ? "(?:\\B|(?<=\\n))" : pair)
      i += 2
      next
    end
    if depth > 0
      if c == "["
        depth += 1
      elsif c == "]"
        depth -= 1
      end
      out << c
    elsif c == "["
      depth = 1
      out << c
      i += 1
      # A leading ] (after an optional ^) is a literal member.
      if bytes.byteslice(i, 1) == "^"
        out << "^"
        i += 1
      end
      if bytes.byteslice(i, 1) == "]"
        out << "]"
        i += 1
      end
      next
    elsif c == "$"
      out << "(?:$|(?<=\\n))"
    elsif bytes.byteslice(i, 3) == "(?#"
      close = bytes.index(")", i) or return nil
      out << bytes.byteslice(i, close + 1 - i)
      i = close + 1
      next
    else
      out << c
    end
    i += 1
  end
  Regexp.new(out, re.options & 7) rescue nil
end

# A piece of text that every match must contain, for patterns whose start the
# regexp engine cannot look for quickly (^\s*def ...): the lines holding it are
# the only ones that can match, and each is then matched on its own. Plain
# characters of the top level only; groups, classes, escapes of classes and
# anchors end a piece; an alternation at the top level gives none.
def search_required_text(re)
  src = re.source.b
  return nil if (re.options & Regexp::EXTENDED) != 0 || src =~ /\(\?[a-z-]*x|\(\?#/n
  # Escapes that take arguments (\x41, \p{..}, \k<..>, \1, \cX ...) are not followed.
  return nil if src =~ /\\[xupPkgcCM0-9]/n
  pieces = []
  run = "".b
  i = 0
  n = src.bytesize
  while i < n
    c = src.byteslice(i, 1)
    case c
    when "\\"
      e = src.byteslice(i + 1, 1)
      if e =~ /[[:punct:] ]/n
        run << e
      else
        pieces << run
        run = "".b
      end
      i += 2
      next
    when "*", "?", "{"
      run = run.byteslice(0, run.bytesize - 1) unless run.empty?
      pieces << run
      run = "".b
      if c == "{"
        # The bounds of a repeat are no text.
        bounds = src.byteslice(i, n - i)[/\A\{\d*(?:,\d*)?\}/n]
        i += bounds.bytesize - 1 if bounds
      end
    when "+"
      pieces << run
      run = "".b
    when "|" then return nil
    when "(", "["
      pieces << run
      run = "".b
      close = search_skip_group(src, i) or return nil
      i = close
    when ")" then return nil
    when ".", "^", "$"
      pieces << run
      run = "".b
    else
      run << c
    end
    i += 1
  end
  pieces << run
  best = pieces.max_by(&:bytesize)
  return nil if best.nil? || best.bytesize < 3 || src.start_with?(best)
  caseless = (re.options & Regexp::IGNORECASE) != 0 || src.include?("(?")
  caseless ? Regexp.new(Regexp.escape(best), Regexp::IGNORECASE) : best
end

# The index of the bracket that closes the group or class opened at i.
def search_skip_group(src, i)
  stack = []
  n = src.bytesize
  while i < n
    c = src.byteslice(i, 1)
    if c == "\\"
      i += 2
      next
    end
    if stack[-1] == "["
      if c == "["
        stack << "["
      elsif c == "]"
        stack.pop
      end
    elsif c == "(" || c == "["
      stack << c
      # A ] right after [ or [^ is a member of the class.
      if c == "["
        i += 1 if src.byteslice(i + 1, 1) == "^"
        i += 1 if src.byteslice(i + 1, 1) == "]"
      end
    elsif c == ")"
      stack.pop
    end
    return i if stack.empty?
    i += 1
  end
  nil
end

# Line numbers and offsets as text, made once: a search makes thousands of rows.
# The rows are only read (and then dropped), so they may share these frozen ones.
$search_numbers = Array.new(4096) { |i| i.to_s.freeze }

# For each cached text, the number of line feeds before every 256-byte block,
# made the first time a search needs it: a hit's line number then costs counting
# within one block, not all the text since the last hit. Each search keeps the
# tables of the texts it saw, so those of changed or removed texts go.
$search_blocks = {}.compare_by_identity

def search_blocks(text)
  blocks = [0]
  lfs = 0
  at = 256
  while at < text.bytesize
    lfs += text.byteslice(at - 256, 256).count("\n".freeze)
    blocks << lfs
    at += 256
  end
  blocks
end

# The row of a match [b, e) on a line. The context is the line with the match
# marked, trimmed (this also drops the line feed): the marks go into the line's
# own copy, instead of joining pre_match, match and post_match.
def search_row(name, number, id, line, b, e)
  nums = $search_numbers
  line.insert(e, "<".freeze)
  line.insert(b, ">".freeze)
  line.strip!
  [name, nums[number] || number.to_s, line, id, nums[b] || b.to_s, nums[e] || e.to_s]
end

def search_lines(text, re, name, id, rows)
  number = 0
  text.each_line do |line|
    number += 1
    search_check_garbage
    b = re =~ line or next
    rows << search_row(name, number, id, line, b, $~.end(0))
    break if rows.size > StoreBounds::SEARCH_ROWS
  end
end

# The collector is paused while a search makes its rows: collecting while they
# pile up costs more than once afterwards. But every match leaves its match data
# (16 bytes a group: a pattern of 4,000 groups leaves 64 kB a row), and every
# line looked at a String: past SEARCH_GARBAGE the collector runs as usual for
# the rest of the search. $search_pause: the object count when the pause began,
# nil when the collector runs.
def search_check_garbage
  start = $search_pause or return
  garbage = GC.stat(:malloc_increase_bytes) + 40 * (GC.stat(:total_allocated_objects) - start)
  return if garbage <= StoreBounds::SEARCH_GARBAGE
  $search_pause = nil
  GC.enable
end

# scan finds where matches may be; exact: it is the pattern itself; back: a hit
# at a line start may stand for the end of the line before. blocks: the text's
# table, or nil; returns the table, made here if it was needed.
def search_text(text, re, scan, exact, back, name, id, rows, blocks)
  len = text.bytesize
  pos = 0      # start of the next line to look at
  number = 1   # its line number
  while pos < len && rows.size <= StoreBounds::SEARCH_ROWS
    search_check_garbage
    hit = text.index(scan, pos) or break
    finish = $~.end(0) if exact
    # A hit at the start of a line may stand for a match at the very end of the
    # line before ($ and \B hold there for the line alone): that one goes first.
    hit -= 1 if back && hit > pos && text.getbyte(hit - 1) == 10
    start = pos
    if hit > pos
      # The line feeds before the hit, counted from pos or from the start of the
      # hit's block, whichever is nearer. Only cached texts get a table.
      inside = hit & 255
      if hit - pos > inside && (blocks || (text.frozen? && (blocks = search_blocks(text))))
        number = blocks[hit >> 8] + 1
        number += text.byteslice(hit - inside, inside).count("\n".freeze) if inside > 0
        # The hit may still be on the line at pos, even the first one.
        start = (text.rindex("\n".freeze, hit - 1) || -1) + 1
      else
        skipped = text.byteslice(pos, hit - pos).count("\n".freeze)
        if skipped > 0
          number += skipped
          start = text.rindex("\n".freeze, hit - 1) + 1
        end
      end
    end
    stop = text.index("\n".freeze, hit)
    stop = stop ? stop + 1 : len
    if exact && finish < stop
      # Nothing in the pattern looks past the line and the match ends before its
      # end: the line on its own matches the same way.
      rows << search_row(name, number, id, text.byteslice(start, stop - start), hit - start, finish - start)
    else
      line = text.byteslice(start, stop - start)
      b = re =~ line
      rows << search_row(name, number, id, line, b, $~.end(0)) if b
    end
    pos = stop
    number += 1
  end
  blocks
end

# Fills $results with the rows of the matching lines, and $damaged_scripts with one
# row [name, id in decimal, zlib's message] per script whose text is damaged, which
# the search passes over. Both are read once and then set to nil by the reader.
# $results holds the first SEARCH_ROWS rows; $results_capped tells whether more
# lines matched.
def global_search(expr)
  $search_pause = GC.stat(:total_allocated_objects) unless GC.disable
  $results = []
  $results_capped = false
  damaged = $damaged_scripts = []
  re = search_regexp(expr)
  scan = search_required_text(re)
  if scan
    exact = back = false
  else
    scan = search_scan_regexp(re)
    exact = scan.equal?(re)
    back = !exact
  end
  rows = $results
  tables = $search_blocks
  kept = {}.compare_by_identity
  $scripts.each do |s|
    begin
      text = script_text(s[2])
    rescue Zlib::Error => e
      damaged << [s[1], s[0].to_s, e.message]
      next
    end
    id = s[0].to_s
    blocks = tables[text]
    if scan
      blocks = search_text(text, re, scan, exact, back, s[1], id, rows, blocks)
    else
      search_lines(text, re, s[1], id, rows)
    end
    kept[text] = blocks if blocks
    break if rows.size > StoreBounds::SEARCH_ROWS
  end
  $search_blocks = kept
  # One row past the cap tells that there were more.
  $results_capped = rows.size > StoreBounds::SEARCH_ROWS
  rows.pop(rows.size - StoreBounds::SEARCH_ROWS) if $results_capped
  nil
ensure
  GC.enable if $search_pause
  $search_pause = nil
end

def inflate_scripts
  $scripts.map { |s| [s[0].to_s, s[1], record_text(s).dup] }
end
