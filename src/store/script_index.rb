# The index of one script: the classes, modules, methods, attributes, aliases,
# constants and global variables it defines, with their places, and every use of
# a name as an identifier (not inside strings or comments). Ripper reads the text
# and nothing of it runs. The definitions are found from the tokens in the order
# they come, with the lexer's own state telling a block's keyword from a modifier,
# so a script the parser cannot read is indexed as far as its tokens go, and the
# nesting of what follows an error stays right.
#
# ScrivelIndex.index(text) gives three byte strings:
#   the definitions, one a line: kind, name, owner, line, column, end line, detail
#     (tab-separated; kind c class, m module, d method, s singleton method,
#     a attribute, l alias, k constant, g global, i a module included; owner the
#     enclosing class or
#     module path, empty at the top level; detail a method's parameters as written,
#     an attribute's r, w or a, an alias's original, a class's superclass)
#   the uses: their names separated by spaces, a NUL, then the line and column of
#     each as two 32-bit little-endian numbers (a name holds no space and no NUL)
#   what stopped the reader partway, if anything did (empty otherwise)
# Lines are 1-based, columns 0-based bytes.
require 'ripper'

module ScrivelIndex
  # A regular expression may name the encodings of Ruby 1.8's kcode letters
  # (/e, /s); they are loaded here, so no script makes the parser load a library.
  [Encoding::EUC_JP, Encoding::Windows_31J].each { |e| ''.force_encoding(e) }

  MAX_DETAIL = 300 # bytes of a method's parameters kept

  class Reader < Ripper
    ENDFN = Ripper::EXPR_ENDFN
    CMDARG = Ripper::EXPR_CMDARG
    ATTRS = { 'attr_reader' => 'r', 'attr_writer' => 'w', 'attr_accessor' => 'a', 'attr' => 'r' }.freeze
    # kind: :class (a class or module), :sclass (class << x), :def, :header (a class
    # or module whose name is still being read), :block (anything else closed by end).
    Frame = Struct.new(:kind, :name, :symbol, :cond, :absolute)
    CONSTANT_PATH = /\A(::)?[A-Z]\w*(::[A-Z]\w*)*\z/

    attr_reader :symbols, :names, :places, :frames, :last_line

    # Reads source, which starts at line `line` of the whole text; after a reader
    # the parser gave up on, where that one stopped.
    def initialize(source, line, whole, starts, before = nil)
      super(source, '(index)', line)
      @text = whole
      @starts = starts
      @frames = before ? before.frames : []
      @symbols = before ? before.symbols : []
      @names = before ? before.names : []
      @places = before ? before.places : []
      @last_line = line
      @want = nil # what the tokens to come are read for
      @symbeg = false
      @paren = 0
    end

    # The byte offset of each line's start, 1-based, and of the text's end.
    def self.starts_of(text)
      starts = [0, 0]
      at = 0
      while (nl = text.index("\n", at))
        at = nl + 1
        starts << at
      end
      starts << text.bytesize if starts.last != text.bytesize
      starts
    end

    def offset(line, column)
      @starts[line] + column
    end

    # The path of the class or module the tokens are in, and whether they are in a
    # class << self.
    def owner
      names = []
      single = false
      @frames.each do |f|
        if f.kind == :class
          names.clear if f.absolute
          names << f.name
        elsif f.kind == :sclass
          single = true
        end
      end
      [names.join('::'), single]
    end

    def use(t)
      @names << t
      @places << lineno << column
    end

    def add(kind, name, line, column, detail = '', owner_name = nil)
      own, = owner
      s = [kind, name, owner_name || own, line, column, line, detail]
      @symbols << s
      s
    end


    # ---- names ----

    def on_ident(t)
      use(t)
      name_token(t) if @want || ATTRS[t] || t == 'alias_method' || t == 'include'
      t
    end

    # An assignment names a constant or global just after its token (the parser
    # reduces it at the = or , that follows), so the last one's place is kept.
    def on_const(t)
      use(t)
      name_token(t) if @want
      @last = [t, lineno, column]
      t
    end

    def on_gvar(t)
      use(t)
      name_token(t) if @want
      @last = [t, lineno, column]
      t
    end

    def on_ivar(t)
      use(t)
      t
    end

    def on_cvar(t)
      use(t)
      t
    end

    def on_backtick(t)
      name_token(t) if @want == :def_name
      t
    end

    def on_symbeg(t)
      @symbeg = true
      t
    end

    def name_token(t)
      case @want
      when nil
        if state == CMDARG
          if (a = ATTRS[t])
            @want = :attr
            @attr = a
          elsif t == 'alias_method'
            @want = :alias_symbol
          elsif t == 'include' && @frames.last&.kind == :class
            @want = :include # include A, B::C in a class or module body
            @included = []
            @joined = false
          end
        end
      when :def_name
        @def_name = [t, lineno, column]
        @want = :def_after_name
      when :attr
        add('a', t, lineno, column, @attr) if @symbeg
      when :alias, :alias_symbol
        if @want == :alias || @symbeg
          @alias = add('l', t, lineno, column)
          @want = @want == :alias ? :alias_original : :alias_symbol_original
        end
      when :alias_original, :alias_symbol_original
        if @want == :alias_original || @symbeg
          @alias[6] = t
          @want = nil
        end
      when :include
        if @joined && !@included.empty?
          @included.last[0] += "::#{t}"
        elsif t.match?(/\A[A-Z]/)
          @included << [+t, lineno, column]
        end
        @joined = false
      when :header
        @cpath << t
        @cpath_at = [lineno, column] # the place of its last name
      when :superclass
        @superclass << t if @superclass
      end
      @symbeg = false
    end

    def on_period(t)
      if @want == :def_after_name # def self.name, def Foo.name
        @def_receiver = @def_name
        @want = :def_name
      elsif @want == :superclass
        @superclass = nil # an expression, not a constant
      end
      t
    end

    def on_op(t)
      case @want
      when :def_name then name_token(t)
      when :def_after_name
        if t == '::' # def Foo::name
          on_period(t)
        elsif t == '=' # def name = value
          finish_def('', endless: true)
        end
      when :header
        if t == '<<'
          @frames.last.kind = :sclass
          @want = nil
        elsif t == '<'
          finish_header
          @want = :superclass
          @superclass = +''
        elsif t == '::'
          @cpath << '' if @cpath.empty? # ::Name, from the top
        end
      when :superclass
        if t == '::'
          @superclass << '::' if @superclass
        else
          @superclass = nil
        end
      when :alias, :alias_original
        name_token(t)
      when :include
        @joined = t == '::'
      else
        # def name(params) = value: an endless method has no end.
        if t == '=' && @endless_after &&
           @text.byteslice(@endless_after[0], offset(lineno, column) - @endless_after[0]).strip.empty?
          @frames.delete(@endless_after[1])
        end
      end
      @symbeg = false
      t
    end

    # ---- keywords ----

    def on_kw(t)
      case @want
      when :def_name
        if t == 'self'
          @def_name = [t, lineno, column]
          @want = :def_after_name
        else
          name_token(t) # def class, def end
        end
        return t
      when :alias, :alias_original
        name_token(t)
        return t
      end
      st = state
      @last_line = lineno
      return t if st.anybits?(ENDFN) # :end, :class
      case t
      when 'def'
        @frames << Frame.new(:def)
        @want = :def_name
        @def_receiver = @def_name = nil
      when 'class', 'module'
        @frames << Frame.new(:header, nil, [t, lineno, column])
        @want = :header
        @cpath = []
      when 'if', 'unless', 'while', 'until'
        # The modifier forms leave the lexer expecting a label as well.
        @frames << Frame.new(:block, nil, nil, t == 'while' || t == 'until') if st == Ripper::EXPR_BEG
      when 'for'
        @frames << Frame.new(:block, nil, nil, true)
      when 'case', 'begin'
        @frames << Frame.new(:block)
      when 'do'
        f = @frames.last
        if f&.cond # while x do: the loop's own do
          f.cond = false
        else
          @frames << Frame.new(:block)
        end
      when 'alias'
        @want = :alias
      when 'end'
        f = @frames.pop
        f.symbol[5] = lineno if f&.symbol.is_a?(Array) && f.kind != :header
      end
      t
    end

    # ---- what a header or a parameter list ends with ----

    def on_lparen(t)
      @paren += 1
      if @want == :def_after_name
        @want = :def_params
        @params_from = offset(lineno, column)
        @params_depth = @paren
      elsif @want == :superclass
        @superclass = nil
      end
      t
    end

    def on_rparen(t)
      if @want == :def_params && @paren == @params_depth
        finish_def(@text.byteslice(@params_from, offset(lineno, column) + 1 - @params_from))
        @endless_after = [offset(lineno, column) + 1, @def_frame]
      end
      @paren -= 1 if @paren > 0
      t
    end

    def line_end
      @last_line = lineno
      case @want
      when :def_after_name # no parameters, or some without parentheses
        name, at_line, at_column = @def_name
        from = offset(at_line, at_column) + name.bytesize
        finish_def(@text.byteslice(from, offset(lineno, column) - from))
      when :def_name # def and no name
        @want = nil
      when :def_params # the parentheses never closed
        finish_def(@text.byteslice(@params_from, offset(lineno, column) - @params_from))
      when :header
        finish_header
      when :superclass
        f = @frames.last
        f.symbol[6] = @superclass.delete_prefix('::') if @superclass&.match?(CONSTANT_PATH) && f&.kind == :class
        @want = nil
      when :include
        @included.each { |name, line, column| add('i', name, line, column) }
        @want = nil
      when :attr, :alias, :alias_symbol, :alias_original, :alias_symbol_original
        @want = nil
      end
      f = @frames.last
      f.cond = false if f&.cond
      @endless_after = nil
    end

    def on_nl(t)
      line_end
      t
    end

    def on_semicolon(t)
      line_end
      t
    end

    def on_comment(t)
      line_end unless @want == :def_params # a comment between parameters
      t
    end

    def finish_def(params, endless: false)
      @want = nil
      frame = @frames.reverse_each.find { |f| f.kind == :def }
      @def_frame = frame
      return unless @def_name && frame
      name, line, column = @def_name
      own, single = owner
      kind = single || @def_receiver ? 's' : 'd'
      # def Foo.name: a method of Foo; def self.name and def x.name: of the class around
      own = @def_receiver[0] if @def_receiver && @def_receiver[0].match?(/\A[A-Z]/)
      params = params.b.gsub(/\s+/n, ' ').strip
      params = params.byteslice(0, MAX_DETAIL) if params.bytesize > MAX_DETAIL
      frame.symbol = add(kind, name, line, column, params, own)
      @frames.delete(frame) if endless
    end

    def finish_header
      @want = nil
      f = @frames.last
      return unless f&.kind == :header
      word = f.symbol[0]
      line, column = @cpath_at
      absolute = @cpath.first == ''
      name = @cpath.reject(&:empty?).join('::')
      if name.empty? # class of a kind the index does not read
        f.kind = :block
        f.symbol = nil
        return
      end
      f.symbol = add(word == 'class' ? 'c' : 'm', name, line, column)
      f.kind = :class
      f.name = name
      f.absolute = absolute
    end

    # ---- assignments ----

    def on_var_field(t)
      if @last && t.equal?(@last[0])
        add(t.start_with?('$') ? 'g' : 'k', t, @last[1], @last[2])
        @last = nil
      end
      t
    end

    def on_const_path_field(outer, t)
      if @last && t.equal?(@last[0])
        add('k', t, @last[1], @last[2], '', outer.is_a?(String) ? outer : nil)
        @last = nil
      end
      t
    end
  end

  # A parser that gives up stops the tokens as well: the reading goes on from the
  # line after the one it gave up on, so what follows a construct only Ruby 1.8
  # takes, or bytes that are no UTF-8, is indexed still.
  MAX_RESTARTS = 10_000

  def self.index(text)
    text = text.dup.force_encoding(Encoding::UTF_8)
    starts = Reader.starts_of(text.b)
    lines = starts.size - 2
    problem = ''
    reader = nil
    line = 1
    verbose = $VERBOSE
    $VERBOSE = nil # the parser's warnings are not the index's business
    begin
      MAX_RESTARTS.times do
        source = line == 1 ? text : text.byteslice(starts[line], text.bytesize - starts[line])
        reader = Reader.new(source, line, text, starts, reader)
        begin
          reader.parse
        rescue SystemStackError
          break # nested too deeply for the parser: what was read so far stands
        end
        break unless reader.error?
        line = [reader.last_line, line].max + 1
        break if line > lines || text.byteslice(starts[line], text.bytesize - starts[line]).b.strip.empty?
      end
    rescue StandardError => e
      # a token the reader did not expect: what it found until then stands
      problem = "#{e.class}: #{e.message}".b
    ensure
      $VERBOSE = verbose
    end
    # What never closed reaches to the end of the text.
    reader&.frames&.each { |f| f.symbol[5] = [lines, f.symbol[3]].max if f.symbol.is_a?(Array) && f.kind != :header }
    symbols = reader ? reader.symbols.map { |s| s.join("\t") }.join("\n").b : ''.b
    uses = reader ? "#{reader.names.join(' ')}\0".b << reader.places.pack('L<*') : ''.b
    [symbols, uses, problem]
  end
end
