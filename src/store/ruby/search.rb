module ScrivelStore
  # How the global search looks for a query: the Regexp, and what finds the places
  # where it may match quickly. The rows are those of matching every line on its own
  # (first match per line); the search (in the store's C++ part) looks through the
  # whole text at once and checks each hit on its line, which gives the same rows as
  # long as matching never needs to see past the line.
  module Search
    module_function

    # The Regexp for a query: text is a regular expression typed without its
    # slashes when regex, else plain text matched character for character. Both are
    # UTF-8, as the scripts are, and letters match in either case as Unicode folds
    # them unless case_sensitive (so café finds CAFÉ, and straße STRASSE). A pattern
    # that is no UTF-8 (an escape like \xe9 for a byte of another code page) is
    # matched against the bytes instead, folding only ASCII letters.
    def regexp(text, regex, case_sensitive)
      options = case_sensitive ? 0 : Regexp::IGNORECASE
      utf8 = text.b.force_encoding(Encoding::UTF_8)
      source = regex ? utf8 : Regexp.escape(utf8).force_encoding(Encoding::UTF_8)
      begin
        Regexp.new(source, options | Regexp::FIXEDENCODING)
      rescue RegexpError
        Regexp.new(regex ? text.b : Regexp.escape(text.b), options)
      end
    rescue RegexpError => e
      ScrivelStore.refuse(e.message, :bad_pattern)
    end

    # Whether a Regexp matches characters of UTF-8 (else bytes).
    def utf8?(re)
      re.encoding == Encoding::UTF_8
    end

    # A Regexp of the same kind as re (UTF-8 or bytes) from another source.
    def like(re, source, options)
      return Regexp.new(source.b, options) unless utf8?(re)
      Regexp.new(source.b.force_encoding(Encoding::UTF_8), options | Regexp::FIXEDENCODING)
    end

    # [the Regexp, what finds candidates (a Regexp, a String, or nil to match line
    # by line), whether that is the Regexp itself (exact), whether a candidate at a
    # line start may stand for the end of the line before (back), whether the texts
    # are matched as UTF-8, ...].
    # And last, for a UTF-8 pattern of ASCII alone that folds case, the same for it
    # on bytes (nil where there is none): on a line of ASCII alone it matches as the
    # other does, only far sooner (Unicode's folding of k, s and others keeps the
    # regexp engine from its quick ways), so only the other lines need the other.
    def plan(text, regex, case_sensitive)
      re = regexp(text, regex, case_sensitive)
      plan_of(re) + [utf8?(re), ascii_plan(re)]
    end

    def plan_of(re)
      scan = required_text(re)
      return [re, scan, false, false] if scan
      scan = scan_regexp(re)
      exact = scan.equal?(re)
      [re, scan, exact, !scan.nil? && !exact]
    end

    def ascii_plan(re)
      return nil unless utf8?(re) && (re.options & Regexp::IGNORECASE) != 0 && re.source.ascii_only?
      plan_of(Regexp.new(re.source.b, re.options & 7))
    rescue RegexpError
      nil
    end

    # A text as the UTF-8 Regexps read it: the same bytes, each byte that is no part
    # of a UTF-8 character made SUB (so every offset stays the text's own).
    def utf8_view(text)
      view = text.dup.force_encoding(Encoding::UTF_8)
      return text if view.valid_encoding?
      view.scrub { |bad| "\x1A" * bad.bytesize }.b.freeze
    end

    # The whole-text scan pattern: after the line's own line feed, the end of a
    # line's String is the end of input, where $ and \B hold; in the whole text they
    # may not. Those two also accept right after a line feed there, so every match
    # of a line is a match of the scan. Returns nil when only line-by-line is exact.
    def scan_regexp(re)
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
      like(re, out, re.options & 7) rescue nil
    end

    # A piece of text that every match must contain, for patterns whose start the
    # regexp engine cannot look for quickly (^\s*def ...): the lines holding it are
    # the only ones that can match, and each is then matched on its own. Plain
    # characters of the top level only; groups, classes, escapes of classes and
    # anchors end a piece; an alternation at the top level gives none.
    def required_text(re)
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
          # The repeated character is not required: all its bytes go.
          run = without_last_char(run, utf8?(re))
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
          close = skip_group(src, i) or return nil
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
      caseless ? like(re, Regexp.escape(best), Regexp::IGNORECASE) : best
    end

    def without_last_char(run, utf8)
      return run if run.empty?
      last = run.bytesize - 1
      last -= 1 while utf8 && last > 0 && (run.getbyte(last) & 0xC0) == 0x80
      run.byteslice(0, last)
    end

    # The index of the bracket that closes the group or class opened at i.
    def skip_group(src, i)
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

  end
end
