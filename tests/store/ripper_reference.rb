# What the index must find in a script, found another way: Ripper's whole tree of
# the script (Ripper.sexp, which gives nothing for a script the parser refuses)
# walked for its definitions, and Ripper.lex's tokens for the uses. Only for
# scripts that parse; used by the tests to hold the index against.
require 'ripper'

module RipperReference
  # "kind name owner line column" lines, in the order of the source, and the uses
  # as "name line column" lines; nil when the script does not parse.
  def self.definitions(text)
    tree = Ripper.sexp(text)
    return nil unless tree
    @in_def = 0
    out = []
    walk(tree, [], false, out)
    out.sort_by { |d| [d[3].to_i, d[4].to_i] }.map { |d| d.join(' ') }
  end

  def self.uses(text)
    Ripper.lex(text).select { |(_, kind, _)| %i[on_ident on_const on_gvar on_ivar on_cvar].include?(kind) }
          .map { |((line, column), _, name)| "#{name} #{line} #{column}" }
  end

  def self.path_of(node)
    case node[0]
    when :const_ref, :var_ref, :top_const_ref then [node[1][1]]
    when :const_path_ref then path_of(node[1]) + [node[2][1]]
    else []
    end
  end

  def self.walk(node, owner, single, out)
    return unless node.is_a?(Array)
    return node.each { |n| walk(n, owner, single, out) } unless node[0].is_a?(Symbol)
    case node[0]
    when :class, :module
      name = path_of(node[1]).join('::')
      pos = position(node[1])
      out << [node[0] == :class ? 'c' : 'm', name, owner.join('::'), *pos]
      inner = node[1][0] == :top_const_ref ? [name] : owner + [name]
      walk(node[0] == :class ? node[3] : node[2], inner, false, out)
      walk(node[2], owner, single, out) if node[0] == :class
    when :sclass
      walk(node[2], owner, true, out)
    when :def
      out << [single ? 's' : 'd', node[1][1], owner.join('::'), *node[1][2]]
      @in_def += 1
      walk(node[3], owner, single, out)
      @in_def -= 1
    when :defs
      target = node[1]
      own = target[0] == :var_ref && target[1][0] == :@const ? target[1][1] : owner.join('::')
      out << ['s', node[3][1], own, *node[3][2]]
      @in_def += 1
      walk(node[5], owner, single, out)
      @in_def -= 1
    when :command, :fcall, :method_add_arg
      ident = node[0] == :method_add_arg ? node[1][1] : node[1]
      if ident.is_a?(Array) && ident[0] == :@ident && %w[attr_reader attr_writer attr_accessor attr].include?(ident[1])
        symbols(node).each { |s| out << ['a', s[1], owner.join('::'), *s[2]] }
      elsif ident.is_a?(Array) && ident[0] == :@ident && ident[1] == 'alias_method'
        s = symbols(node).first
        out << ['l', s[1], owner.join('::'), *s[2]] if s
      elsif ident.is_a?(Array) && ident[0] == :@ident && ident[1] == 'include' && !owner.empty? && @in_def.zero?
        constants(node).each { |c| out << ['i', path_of(c).join('::'), owner.join('::'), *first_position(c)] }
      end
      node[1..].each { |n| walk(n, owner, single, out) }
    when :alias
      s = node[1][1]
      s = s[1] if s[0] == :symbol # alias :new :old
      out << ['l', s[1], owner.join('::'), *s[2]]
    when :var_field
      t = node[1]
      if t.is_a?(Array) && (t[0] == :@const || t[0] == :@gvar)
        out << [t[0] == :@const ? 'k' : 'g', t[1], owner.join('::'), *t[2]]
      end
    when :const_path_field
      outer = node[1]
      own = outer[0] == :var_ref ? outer[1][1] : owner.join('::')
      out << ['k', node[2][1], own, *node[2][2]]
      walk(node[1], owner, single, out)
    else
      node[1..].each { |n| walk(n, owner, single, out) }
    end
  end

  def self.position(node)
    t = node[0] == :const_path_ref ? node[2] : node[1]
    t[2]
  end

  # The constants given to an include call, as written (Foo, A::B, ::C).
  def self.constants(node)
    args = node[0] == :method_add_arg ? node[2][1] : node[2]
    args = args[1] if args.is_a?(Array) && args[0] == :args_add_block
    return [] unless args.is_a?(Array)
    args.select { |a| a.is_a?(Array) && !path_of(a).empty? }
  end

  def self.first_position(node)
    case node[0]
    when :const_path_ref then first_position(node[1])
    else node[1][2]
    end
  end

  # The symbols given to an attr_* or alias_method call, as [:@ident, name, pos].
  def self.symbols(node, found = [])
    return found unless node.is_a?(Array)
    if node[0] == :symbol_literal && node[1].is_a?(Array) && node[1][0] == :symbol
      found << node[1][1]
    else
      node.each { |n| symbols(n, found) }
    end
    found
  end
end
