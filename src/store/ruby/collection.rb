module ScrivelStore
  # What a script file holds, checked and ready to become a collection: its records
  # (names and codes binary, marks kept) and the distinct code Strings whose texts
  # are still to be made. Records that share a code String share its text.
  class Staged
    attr_reader :records, :note, :source

    def initialize(records, note, cut_short, source)
      @records = records
      @note = note
      @cut_short = cut_short
      @source = source
    end

    # The distinct code Strings, in list order.
    def codes
      @codes ||= begin
        seen = {}.compare_by_identity
        @records.each { |s| seen[s[2]] = true }
        seen.keys
      end
    end

    # For every record the place of its code in codes.
    def code_slots
      places = {}.compare_by_identity
      codes.each_with_index { |c, i| places[c] = i }
      @records.map { |s| places[s[2]] }
    end

    # The texts of codes, one after the other, each within the bounds: every record
    # costs its text in every search, shared or not. A damaged text is nil (it fails
    # later, in the operation that reads it); text past a bound refuses the file.
    def inflate_all
      texts = {}.compare_by_identity
      spent = [0]
      @records.each do |s|
        left = Bounds::COLLECTION_TEXT - spent[0]
        if (text = texts[s[2]])
          spent[0] += text.bytesize
          refuse_bound(s, true) if spent[0] > Bounds::COLLECTION_TEXT
          next
        end
        begin
          texts[s[2]] = Texts.inflate(s[2], [Bounds::SCRIPT_TEXT, left].min, spent).freeze
        rescue TextTooLarge
          refuse_bound(s, left < Bounds::SCRIPT_TEXT)
        rescue Zlib::Error
        end
      end
      codes.map { |c| texts[c] }
    end

    def refuse_bound(record, collection)
      text = collection ? Texts.collection_too_large_message(record) : Texts.too_large_message(record)
      refuse("#{@source}: #{text}")
    end

    # A refusal names the copies a cut-short save left, where there are any.
    def refuse(text)
      ScrivelStore.refuse(text + SafeSave.cut_short_note(@cut_short), :refused, @source)
    end

    # Reads a script file and checks what it holds; what: how a refusal of its form
    # begins. The copies of cut-short saves beside it that are no longer needed go.
    def self.from_file(file)
      data = ScriptFile.read(file)
      cut_short = SafeSave.clear_left_behind(File.realpath(file))
      note = SafeSave.left_behind_note(file, cut_short)
      staged = new([], note, cut_short, file)
      begin
        staged.take(data, "#{file}: not a script collection")
      rescue Refusal => e
        raise if cut_short.empty?
        staged.refuse(e.message)
      end
      staged
    end

    def take(data, what)
      loaded, starts = Records.safe_load(data, what, true)
      Records.check_collection(loaded, what, starts)
      # A record linked in twice would be one record in two places.
      seen = {}.compare_by_identity
      loaded.map! { |s| seen.key?(s) ? s.dup : (seen[s] = s) }
      # All marks first: records may share a String, which adopt_code makes binary.
      marks = loaded.map { |s| [Marks.string_mark(s[1]), Marks.string_mark(s[2])] }
      loaded.each_with_index do |s, i|
        s[1] = Marks.binary_string(s[1])
        s[2] = Marks.adopt_code(s[2])
        Marks.keep(s, *marks[i])
      end
      @records = loaded
    end
  end

  # The script collection of one project, and every operation on it. Its records
  # are [id, name, code]: the id an Integer, name and code binary Strings (the code
  # one zlib stream). Texts made from codes are kept, keyed by the (frozen) code
  # String they came from.
  class Collection
    attr_reader :records

    def initialize
      @records = []
      @texts = {}.compare_by_identity
      @index = nil
      @replaced = nil
      @views = nil
    end

    # --- The file ------------------------------------------------------------

    # The staged records become the collection; texts: the texts of staged.codes
    # (nil where damaged), or nil when they are made as they are read. Records whose
    # id an earlier record has get fresh ones unless fresh_ids is false (what is
    # written back then is the file's own). Returns how many got one.
    def adopt(staged, texts, fresh_ids)
      cache = {}.compare_by_identity
      staged.codes.each_with_index { |c, i| cache[c] = texts[i] if texts && texts[i] } if texts
      renumbered = fresh_ids ? Collection.give_duplicates_fresh_ids(staged.records) : 0
      replace(staged.records, cache)
      renumbered
    end

    # An id names one record: a record whose id an earlier record has gets a fresh one
    # that no record has. The fresh ids come from the file alone, so the same file
    # always gets the same ones: in list order, each the next free id after its own,
    # among those Scrivel gives (from 0 up to 100000000, going round). Returns how
    # many got one.
    def self.give_duplicates_fresh_ids(records)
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

    def replace(records, texts)
      @records = records
      @texts = texts
      @index = nil
    end

    # Writes the collection as filename. Nothing is written that the loader would
    # refuse to open again. Returns the note on copies cut-short saves left.
    def save(filename)
      data = Marks.dump(@records)
      begin
        check_before_writing(data)
      rescue StandardError => e
        ScrivelStore.refuse(SafeSave.failure(filename, e), :refused, filename)
      end
      SafeSave.save(filename, data)
    end

    # The bytes pass the loader's check, and the texts its bounds. Texts are those of
    # the cache.
    def check_before_writing(data)
      what = "it would not open again"
      raise "#{what}: it is larger than #{ScrivelStore.megabytes(Bounds::FILE)}" if data.bytesize > Bounds::FILE
      safe_check = MarshalCheck.new(data, what)
      safe_check.check
      safe_check.check_nothing_follows
      Records.check_collection(@records, what, [])
      total = 0
      @records.each do |s|
        begin
          total += code_text(s[2]).bytesize
        rescue TextTooLarge
          raise "#{what}: #{Texts.too_large_message(s)}"
        rescue Zlib::Error
          next
        end
        raise "#{what}: #{Texts.collection_too_large_message(s)}" if total > Bounds::COLLECTION_TEXT
      end
      nil
    end

    # The whole collection as a save would write it.
    def dump
      Marks.dump(@records)
    end

    # The dump of the collection as it would be with these texts stored (Hash of id
    # to text), for keeping a version of what the window holds unsaved; the
    # collection itself is not changed.
    def dump_with_texts(texts)
      copy = @records.map do |s|
        text = s.is_a?(Array) ? texts[s[0]] : nil
        next s unless text
        r = s.dup # the marks (instance variables) come along
        r[2] = Zlib::Deflate.deflate(text.b)
        r
      end
      Marks.dump(copy)
    end

    # --- Texts ---------------------------------------------------------------

    def code_text(code)
      text = @texts[code]
      return text if text
      text = Texts.inflate(code, Bounds::SCRIPT_TEXT)
      @texts[code] = text.freeze if code.frozen?
      text
    end

    # The text of a record; a code String that is no zlib stream fails with a
    # message that names the script.
    def record_text(s)
      code_text(s[2])
    rescue Zlib::Error => e
      ScrivelStore.refuse(Texts.damaged_message(s, e), :damaged)
    end

    # Bytes of text in the collection but that of the record except; damaged texts
    # count nothing.
    def text_bytes(except = nil)
      @records.sum do |s|
        next 0 if !s.is_a?(Array) || s.equal?(except) || !s[2].is_a?(String)
        begin
          code_text(s[2]).bytesize
        rescue Zlib::Error
          0
        end
      end
    end

    # Every record as [id, name, text] (for a script run).
    def all_texts
      @records.map { |s| [s[0], s[1], record_text(s).dup] }
    end

    # What a global search looks through, every record once: [name, id as text,
    # text, the text as UTF-8 Regexps read it] for each searchable record, and
    # [name, id as text, zlib's message] for each whose text is damaged. What it gives
    # is frozen: the rows of a search keep it as it was. The views of texts that are
    # no UTF-8 are kept for the next search. texts: a Hash of id to a text searched
    # in place of the record's own (what a tab shows unsaved), or nil.
    def search_subjects(texts = nil)
      subjects = []
      damaged = []
      views = {}.compare_by_identity
      known = @views || {}
      @records.each do |s|
        begin
          text = texts && s.is_a?(Array) && texts[s[0]]
          text = text ? text.b.freeze : code_text(s[2])
        rescue Zlib::Error => e
          damaged << [s[1], s[0].to_s, e.message]
          next
        end
        view = views[text] ||= known[text] || Search.utf8_view(text)
        name = s[1].frozen? ? s[1] : s[1].dup.freeze
        subjects << [name, s[0].to_s.freeze, text, view]
      end
      @views = views
      [subjects, damaged]
    end

    # --- Records -------------------------------------------------------------

    def size
      @records.size
    end

    def names
      @records.map { |s| s[1] }
    end

    # Positions count as an Array's do: -1 is the last record.
    def record_id(pos)
      @records.fetch(pos)[0]
    rescue IndexError
      nil
    end

    def record_name(pos)
      @records.fetch(pos)[1]
    rescue IndexError
      nil
    end

    def set_name(pos, name)
      s = @records.fetch(pos) { ScrivelStore.refuse("No script at #{pos}", :no_script) }
      s[1] = Marks.binary_string(name)
      nil
    end

    # The first record with that id. Positions by id are kept between calls and
    # rebuilt whenever the collection has changed its size; every hit is checked
    # against the record, and a miss looks through the whole list.
    def find(id)
      index = @index
      unless index && index[0] == @records.size && index[1].equal?(@records)
        positions = {}
        @records.each_with_index do |s, i|
          positions[s[0]] = i if s.is_a?(Array) && !positions.key?(s[0])
        end
        index = @index = [@records.size, @records, positions]
      end
      pos = index[2][id]
      if pos
        s = @records[pos]
        return s if s.is_a?(Array) && s[0] == id
      end
      @records.find { |s| s[0] == id }
    end

    def position_of(id)
      @records.index { |s| s[0] == id }
    end

    def name_of(id)
      s = find(id)
      ScrivelStore.refuse("Invalid script ID", :no_script) if s.nil? || s[1].nil?
      s[1]
    end

    def text_of(id)
      s = find(id)
      ScrivelStore.refuse("Invalid script ID", :no_script) if s.nil? || s[2].nil?
      record_text(s).dup
    end

    def set_text(id, script)
      s = find(id)
      ScrivelStore.refuse("Invalid script ID", :no_script) if s.nil?
      text = script.b.freeze
      # Saved, it would be a file the store refuses to open.
      ScrivelStore.refuse(Texts.too_large_message(s)) if text.bytesize > Bounds::SCRIPT_TEXT
      if text_bytes(s) + text.bytesize > Bounds::COLLECTION_TEXT
        ScrivelStore.refuse(Texts.collection_too_large_message(s))
      end
      code = Marks.adopt_code(Zlib::Deflate.deflate(text))
      @texts.delete(s[2])
      s[2] = code
      @texts[code] = text
      nil
    end

    # Sets several texts at once (a Hash of id to text), all or none, each bounded as
    # set_text bounds it. Returns what it changed, [id, code before, code after] for
    # each text that differs from the record's, for put_back.
    def set_texts(texts)
      records = texts.map do |id, script|
        s = find(id)
        ScrivelStore.refuse("Invalid script ID", :no_script) if s.nil?
        text = script.b.freeze
        ScrivelStore.refuse(Texts.too_large_message(s)) if text.bytesize > Bounds::SCRIPT_TEXT
        [s, text]
      end
      total = text_bytes
      records.each do |s, text|
        old = begin
          code_text(s[2]).bytesize
        rescue Zlib::Error
          0
        end
        total += text.bytesize - old
      end
      ScrivelStore.refuse(Texts.collection_too_large_message(records[-1][0])) if total > Bounds::COLLECTION_TEXT
      records.filter_map do |s, text|
        # A text that stays as it is keeps its compressed bytes.
        next if (code_text(s[2]) rescue nil) == text
        code = Marks.adopt_code(Zlib::Deflate.deflate(text))
        change = [s[0], s[2], code]
        s[2] = code
        @texts[code] = text
        change
      end
    end

    # Takes back what set_texts changed: each record that still holds the code it was
    # given gets its own back, byte for byte. Returns the ids of those that did not.
    def put_back(changes)
      changes.reverse.filter_map do |id, before, after|
        s = find(id)
        next id unless s && s[2] == after
        @texts.delete(s[2])
        s[2] = before
        nil
      end
    end

    def main?(id)
      !@records.empty? && @records[-1][0] == id
    end

    def include?(id)
      @records.any? { |s| s[0] == id }
    end

    # Inserts a record; position -1 is the place directly above the last record.
    # An id that is nil or taken becomes a fresh one. Returns the position.
    def insert(pos = -1, script = "", name = "", id = nil, deflate = true)
      id = rand(100000000) while id.nil? || include?(id)
      pos = @records.empty? ? 0 : @records.size - 1 if pos == -1
      # Past the end Array#insert would pad with nil records.
      pos = @records.size if pos > @records.size
      script = Zlib::Deflate.deflate(script) if deflate
      @records.insert(pos, [id, Marks.binary_string(name), Marks.adopt_code(script)])
      @index = nil
      pos
    end

    # A record as dump gives it (the clipboard's bytes), inserted at pos. The
    # clipboard's block may be longer than the record it holds: what follows is not
    # looked at.
    def paste(pos, data)
      what = "Pasted data: not a script record"
      record, = Records.safe_load(data, what)
      problem = Records.record_problem(record)
      ScrivelStore.refuse("#{what}: #{problem}") if problem
      # A damaged text is pasted as it came, as a file loads it; one past a bound is not.
      begin
        text = Texts.inflate(record[2], Bounds::SCRIPT_TEXT)
      rescue TextTooLarge
        ScrivelStore.refuse("Pasted data: #{Texts.too_large_message(record)}")
      rescue Zlib::Error
        text = nil
      end
      if text && text_bytes + text.bytesize > Bounds::COLLECTION_TEXT
        ScrivelStore.refuse("Pasted data: #{Texts.collection_too_large_message(record)}")
      end
      name_mark, code_mark = Marks.string_mark(record[1]), Marks.string_mark(record[2])
      pos = insert(pos, record[2], record[1], record[0], false)
      Marks.keep(@records[pos], name_mark, code_mark)
      @texts[@records[pos][2]] = text.freeze if text
      pos
    end

    # One record as it goes to the clipboard, with its marks; text: another text to
    # carry instead of its own (the unsaved one of the script's tab). A position
    # outside the collection gives the dump of nil.
    def dump_record(pos, text = nil)
      s = @records[pos]
      if text && s
        copy = [s[0], s[1], Zlib::Deflate.deflate(text.b)]
        marks = s.instance_variable_get(:@marks)
        copy.instance_variable_set(:@marks, marks) if marks
        s = copy
      end
      Marshal.dump(Marks.dump_record(s, {}.compare_by_identity))
    end

    # Moves the record at from to the place to.
    def move(from, to)
      ScrivelStore.refuse("No script at #{from}", :no_script) unless from.between?(0, @records.size - 1)
      ScrivelStore.refuse("No place #{to}", :no_script) unless to.between?(0, @records.size - 1)
      @records.insert(to, @records.delete_at(from))
      @index = nil
      to
    end

    # A position outside the collection changes nothing.
    def delete(pos)
      s = @records.delete_at(pos)
      @index = nil
      @texts.delete(s[2]) if s.is_a?(Array)
      nil
    end

    # --- Replaced whole (an import) ------------------------------------------

    # The collection becomes these records; the one it replaces is kept until
    # forget_replaced or restore_replaced.
    def replace_keeping(records, texts)
      @replaced = [@records, @texts]
      replace(records, texts)
    end

    def restore_replaced
      return nil unless @replaced
      replace(*@replaced)
      @replaced = nil
    end

    def forget_replaced
      @replaced = nil
    end
  end
end
