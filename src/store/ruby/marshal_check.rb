module ScrivelStore
  # Marshal.load can instantiate any class and run its hooks, so script files and
  # clipboard data are walked first; only what a script collection can hold passes:
  # nil, true, false, Integer, Float, String, Array, links to objects already seen,
  # and the encoding of a String: the marks E true and E false, or the name of an
  # encoding a script file may be marked with (Encodings).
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
      ScrivelStore.refuse("#{@what}: #{found}")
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
      Encodings.allowed?(name)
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

  # Loading outside data through the check, and what a script record is.
  module Records
    module_function

    # Returns the loaded object and where the elements of an Array at its top start.
    # whole: nothing may follow the object.
    def safe_load(data, what, whole = false)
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
      ScrivelStore.refuse("#{what}: found #{kind_of_value(loaded)}, not an Array of scripts") unless loaded.is_a?(Array)
      loaded.each_with_index do |s, i|
        problem = record_problem(s) or next
        at = starts[i] ? " (at byte #{starts[i]})" : ""
        ScrivelStore.refuse("#{what}: record #{i}#{at}: #{problem}")
      end
    end
  end
end
