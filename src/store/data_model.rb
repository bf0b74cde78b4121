# The script collection of the open project and every operation on it.
# The window side calls these functions through short expressions; it never
# reads the file itself. Names, code and texts are byte Strings (binary), so
# matching and offsets work on bytes.
require "zlib"

$scripts = []
$script_index = nil
# Decompressed texts, keyed by the (frozen) code String they came from.
$script_texts = {}.compare_by_identity

# The data model's own failures: a message for the user, without the place in this
# program where it was raised (the bridge puts the place of an error in front).
def store_error(text)
  raise RuntimeError, text, []
end

# --- Checking outside data before Marshal loads it -------------------------
# Marshal.load can instantiate any class and run its hooks, so script files and
# clipboard data are walked first; only what a script collection can hold passes:
# nil, true, false, Integer, Float, String, Array, links to objects already seen,
# and the encoding instance variables of a String.

class MarshalCheck
  # Where each element of an Array at the top starts, for messages.
  attr_reader :starts

  def initialize(data, what)
    @data = data.b
    @what = what
    @pos = 0
    @objects = 0  # entries of Marshal's object table so far
    @symbols = [] # names of the symbols so far, for symlinks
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
      when "encoding"
        refuse("bad encoding name at byte #{v_at}") unless v == '"'
        bytes
        @objects += 1
      else refuse("found instance variable #{name.dump} at byte #{at}")
      end
    end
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
  text = Zlib::Inflate.inflate(code)
  $script_texts[code] = text.freeze if code.frozen?
  text
end

def damaged_text_message(s, error)
  "Script '#{s[1]}' (id #{s[0]}): its text is damaged (zlib: #{error.message})"
end

# The text of a record; a code String that is no zlib stream fails with a message
# that names the script.
def record_text(s)
  script_text(s[2])
rescue Zlib::Error => e
  store_error(damaged_text_message(s, e))
end

# Returns the number of records that got a fresh id because an earlier record had theirs.
def load_scripts(file)
  data = File.open(file, "rb") { |f| f.read }
  load_script_data(data, "#{file}: not a script collection")
end

# The collection from the bytes of a script file; what: how a refusal begins.
def load_script_data(data, what)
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
  renumbered = give_duplicates_fresh_ids(loaded)
  $scripts = loaded
  $script_index = nil
  $script_texts = {}.compare_by_identity
  # Decompressing everything now keeps the first search as fast as the next; a
  # broken text fails later, in the operation that reads it.
  loaded.each do |s|
    begin
      script_text(s[2])
    rescue Zlib::Error
    end
  end
  renumbered
end

# --- While scripts run ---------------------------------------------------------
# A script run cannot call the data model, but it can still reach its objects
# (through ObjectSpace). The caches are frozen for the run, so they keep the texts
# of the collection; the collection itself is compared with its dump before the
# run, and loaded back from that dump when it changed.

def freeze_caches
  if $script_index
    $script_index[2].freeze
    $script_index.freeze
  end
  $script_texts.freeze
  $search_blocks.each_value(&:freeze)
  $search_blocks.freeze
  $search_numbers.freeze
  nil
end

# After the run the caches go on as unfrozen copies (the tables stay frozen: they
# are only read).
def thaw_caches
  $script_texts = $script_texts.dup if $script_texts.frozen?
  $search_blocks = $search_blocks.dup if $search_blocks.frozen?
  nil
end

# An id names one record: a record whose id an earlier record has gets a fresh one,
# as insert gives, that no record has. Returns how many got one.
def give_duplicates_fresh_ids(records)
  taken = {}
  records.each { |s| taken[s[0]] = true }
  seen = {}
  count = 0
  records.each do |s|
    if seen.key?(s[0])
      id = rand(100000000) while id.nil? || taken.key?(id)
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

# A failure names the user's file and the system's reason, not the temporary file
# or the place in this program.
def save_scripts(filename)
  write_file_safely(filename, dump_bytes($scripts))
rescue StandardError => e
  store_error(save_failure(filename, e))
end

# Puts a kept version of the file back as it was, byte for byte, once it has
# passed the check every loaded file passes. The collection is not touched.
def restore_scripts(filename, version)
  data = File.open(version, "rb") { |f| f.read }
  what = "#{version}: not a script collection"
  loaded, starts = safe_marshal_load(data, what, true)
  check_collection(loaded, what, starts)
  begin
    write_file_safely(filename, data)
  rescue StandardError => e
    store_error(save_failure(filename, e))
  end
end

def save_failure(filename, e)
  reason = e.is_a?(SystemCallError) && e.errno ? SystemCallError.new(nil, e.errno).message : e.message
  "Could not save #{filename}: #{reason}"
end

# Writes a temporary file beside the target and renames it over the target, so a
# failed write (full disk, no permission) leaves the old file as it was.
def write_file_safely(filename, data)
  target = File.symlink?(filename) ? File.realpath(filename) : filename
  dir = File.dirname(target)
  old = File.exist?(target) ? File.stat(target) : nil
  mode = old && old.mode & 07777
  # Renaming would replace even a file the user may not write; refuse as writing would.
  raise Errno::EACCES, target if old && !File.writable?(target)
  tmp = File.join(dir, ".#{File.basename(target)}.#{Process.pid}.#{rand(1 << 32)}.tmp")
  created = false
  begin
    File.open(tmp, File::WRONLY | File::CREAT | File::EXCL | File::BINARY, mode || 0666) do |f|
      created = true
      if old
        # Owner first (only root may give a file away), then the bits it clears.
        begin
          f.chown(old.uid, old.gid)
        rescue SystemCallError
        end
        f.chmod(mode)
      end
      f.write(data)
      f.flush
      f.fsync
    end
    File.rename(tmp, target)
  rescue Exception
    begin
      File.unlink(tmp) if created
    rescue SystemCallError
    end
    raise
  end
  File.open(dir, "r") { |d| d.fsync } rescue nil
  nil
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
  $pasted = nil
  name_mark, code_mark = string_mark(record[1]), string_mark(record[2])
  pos = insert(pos, record[2], record[1], record[0], false)
  keep_marks($scripts[pos], name_mark, code_mark)
  pos
end

# One record as it goes to the clipboard, with its marks.
def dump(pos)
  Marshal.dump(dump_record($scripts[pos], {}.compare_by_identity))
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
    b = re =~ line or next
    rows << search_row(name, number, id, line, b, $~.end(0))
  end
end

# scan finds where matches may be; exact: it is the pattern itself; back: a hit
# at a line start may stand for the end of the line before. blocks: the text's
# table, or nil; returns the table, made here if it was needed.
def search_text(text, re, scan, exact, back, name, id, rows, blocks)
  len = text.bytesize
  pos = 0      # start of the next line to look at
  number = 1   # its line number
  while pos < len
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
def global_search(expr)
  # The garbage of a search (match data, pieces of text) is a few objects per
  # row; collecting it while the rows pile up costs more than once afterwards.
  paused = !GC.disable
  $results = []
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
    # A search that finds nearly everything in a big collection collects as it goes.
    GC.enable if paused && rows.size > 100_000
  end
  $search_blocks = kept
  nil
ensure
  GC.enable if paused
end

def inflate_scripts
  $scripts.map { |s| [s[0].to_s, s[1], record_text(s).dup] }
end
