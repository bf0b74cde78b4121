module ScrivelStore
  # The encodings a string of a script file may be marked with (Ruby 1.9 and later
  # mark the strings they write): those the interpreter has without a library of its
  # own, and those the texts of games are marked with (Western, Cyrillic, Japanese,
  # Chinese, Korean, and Unicode's other forms), with all their names. Fixed when
  # the store starts, so what one command takes, every other command in any process
  # takes too. A name outside them never makes the interpreter look for a library;
  # one of them loads its library only when a file names it.
  module Encodings
    FOR_GAMES = %w[Windows-1250 Windows-1251 Windows-1252 ISO-8859-1 Shift_JIS Windows-31J EUC-JP GBK GB18030
                   Big5 CP950 EUC-KR CP949 UTF-16LE UTF-16BE UTF-32LE UTF-32BE].freeze

    # Encoding#inspect tells an encoding whose library is still to be loaded; it
    # loads nothing.
    NAMES = begin
      originals = Encoding.list.reject { |e| e.inspect.end_with?("(autoload)>") }.map(&:name)
      originals |= FOR_GAMES
      known = originals.to_h { |n| [n.b.downcase, true] }
      Encoding.aliases.each { |name, original| known[name.b.downcase] = true if known.key?(original.b.downcase) }
      known.freeze
    end

    module_function

    def allowed?(name)
      NAMES.key?(name.b.downcase)
    end

    # The encoding of that name, in any case; nil for one a script file may not name.
    def find(name)
      return nil unless allowed?(name)
      Encoding.find(name)
    rescue ArgumentError
      nil
    end
  end
end
