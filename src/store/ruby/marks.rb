module ScrivelStore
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
  module Marks
    module_function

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

    def string_mark(s)
      s.is_a?(String) && s.encoding != Encoding::BINARY ? s.encoding : nil
    end

    # Called with the marks taken before the record's strings became binary.
    def keep(record, name_mark, code_mark)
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

    # The dump of records: binary Strings, and the marks the records came with.
    def dump(value)
      copies = {}.compare_by_identity
      Marshal.dump(value.is_a?(Array) ? value.map { |s| dump_record(s, copies) } : value)
    end
  end
end
