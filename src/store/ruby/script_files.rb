require "zlib"

# The collection as plain files and back: one .rb file per script, in list order,
# and a manifest that holds what the files cannot (id, exact name, encoding marks),
# so a project's scripts can live in version control.
# Everything read from the folder is data: names, ids and file names are checked
# and never become code, and no file outside the folder is read or written.
module ScrivelStore
  module ScriptFiles
    module_function

    def manifest_name
      "manifest.txt".b
    end

    def format_line
      "# Scrivel script files 1"
    end

    def columns_line
      "# position\tid\tname mark\tcode mark\tname\tfile"
    end

    # The readable part of a file name stops here (bytes), well inside every system's
    # 255 and leaving room for the folder's own path on Windows.
    def stem_limit
      64
    end

    # Failures are messages for the user, without a place in this program.
    def refuse(text)
      ScrivelStore.refuse(text.b)
    end

    def hex_escapes(bytes, lead)
      bytes.unpack1("H*").upcase.scan(/../).map { |h| lead + h }.join.b
    end

    # A path, file name or field as shown in messages: bytes that are no UTF-8 as \xHH.
    def shown(text)
      out = "".b
      text.b.force_encoding(Encoding::UTF_8).each_char { |c| out << (c.valid_encoding? ? c.b : hex_escapes(c.b, "\\x")) }
      out
    end

    def system_message(e)
      e.errno ? SystemCallError.new(nil, e.errno).message.b : e.message.b
    end

    # Characters no name shows as they are: controls (C0, DEL, C1) and the line and
    # paragraph separators some editors break lines at.
    def invisible?(cp)
      cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029
    end

    # --- Names in the manifest --------------------------------------------------
    # The exact bytes, readable where they are text: valid UTF-8 stays as it is;
    # backslash, tab, LF and CR are written \\ \t \n \r; every other invisible
    # character and every byte that is no UTF-8 is written \xHH.

    def escape_name(name)
      out = "".b
      name.b.force_encoding(Encoding::UTF_8).each_char do |c|
        unless c.valid_encoding?
          out << hex_escapes(c.b, "\\x")
          next
        end
        out << case c
               when "\\" then "\\\\"
               when "\t" then "\\t"
               when "\n" then "\\n"
               when "\r" then "\\r"
               else invisible?(c.ord) ? hex_escapes(c.b, "\\x") : c.b
               end
      end
      out
    end

    # The bytes back; nil when the text holds an escape that escape_name never writes.
    def unescape_name(text)
      out = "".b
      s = text.b
      i = 0
      while i < s.bytesize
        c = s.getbyte(i)
        if c != 92 # not a backslash
          out << c
          i += 1
          next
        end
        case s.byteslice(i + 1, 1)
        when "\\" then out << "\\"
        when "t" then out << "\t"
        when "n" then out << "\n"
        when "r" then out << "\r"
        when "x"
          hex = s.byteslice(i + 2, 2)
          return nil unless hex =~ /\A\h\h\z/n
          out << hex.hex
          i += 2
        else return nil
        end
        i += 2
      end
      out
    end

    # --- Encoding marks -----------------------------------------------------------

    def mark_text(mark)
      mark ? mark.name : "-"
    end

    # [ok, mark]: "-" is no mark; a binary mark is none either (Marshal writes none).
    # The names that stand for this machine's settings are no encoding of a file.
    # Only the encodings a script file may be marked with count: a file marked with
    # another would not open again, and looking one up could load its library.
    def parse_mark(text)
      return [true, nil] if text == "-"
      return [false, nil] unless text =~ /\A[A-Za-z0-9_.:+-]+\z/n
      return [false, nil] if %w[locale external internal filesystem].include?(text.downcase)
      enc = Encodings.find(text)
      return [false, nil] unless enc
      [true, enc == Encoding::BINARY ? nil : enc]
    end

    # --- File names -------------------------------------------------------------
    # "NNN-name.rb": a zero-padded number that sorts in list order (the position, at
    # a first export; see file_numbers), then a readable form of the name (the exact
    # one is in the manifest). Characters that some system refuses in file names
    # (controls, < > : " / \ | ? *) become "_"; bytes that are no UTF-8 are written
    # %XX, and so is the percent sign itself, so that form reads back. The number in
    # front makes every name distinct (also empty, equal and case-equal names) and
    # keeps device names (CON, NUL.txt) and trailing dots or spaces away from where
    # Windows looks for them.

    def reserved_in_file_names?(c)
      "<>:\"/\\|?*".include?(c)
    end

    def stem(name)
      out = "".b
      name.b.force_encoding(Encoding::UTF_8).each_char do |c|
        piece = if !c.valid_encoding? || c == "%"
                  hex_escapes(c.b, "%")
                elsif invisible?(c.ord) || reserved_in_file_names?(c)
                  "_".b
                else
                  c.b
                end
        break if out.bytesize + piece.bytesize > stem_limit
        out << piece
      end
      out
    end

    def file_name(number, width, name)
      "#{number.to_s.rjust(width, "0")}-#{stem(name)}.rb".b
    end

    # The numbers of the files, one per script in list order. A first export numbers
    # them by position. Exporting again keeps as many of the numbers the scripts had
    # (keys: see record_keys; prior: key => number) as can stay while the numbers rise
    # in list order with room for the scripts between them: deleting a script then renames no other file, a
    # rename keeps the number, a script inserted above Main renames only Main's file.
    # Kept numbers k at positions p leave room exactly when k - p never falls, so the
    # most that can stay is the longest such run (found as a longest rising sequence).
    def file_numbers(keys, prior)
      cands = []
      keys.each_with_index do |key, p|
        k = prior[key]
        cands << [p, k] if k && k >= p
      end
      tail_d = [] # per run length, the least last k - p of a run of that length
      tail_i = []
      back = Array.new(cands.size)
      cands.each_with_index do |(p, k), i|
        d = k - p
        j = tail_d.bsearch_index { |x| x > d } || tail_d.size
        back[i] = j > 0 ? tail_i[j - 1] : nil
        tail_d[j] = d
        tail_i[j] = i
      end
      kept = {}
      i = tail_i.last
      while i
        kept[cands[i][0]] = cands[i][1]
        i = back[i]
      end
      last = -1
      keys.each_index.map { |p| last = kept[p] || last + 1 }
    end

    # Which record is which between two lists, from [id, name] pairs: the id, where
    # one record has it. Ids repeat in some files (each is kept as it is): then the id,
    # the name and how many records before have both, so a script keeps its file when
    # another of its id comes or goes.
    def record_keys(pairs)
      counts = Hash.new(0)
      pairs.each { |id, _| counts[id] += 1 }
      seen = Hash.new(0)
      pairs.map do |id, name|
        next id if counts[id] == 1
        [id, name, (seen[[id, name]] += 1) - 1]
      end
    end

    # The numbers of a manifest's files, by record key; a number from a hand-made name
    # that would widen every file name is not kept.
    def prior_numbers(entries)
      numbers = {}
      record_keys(entries.map { |e| [e.id, e.name] }).each_with_index do |key, i|
        numbers[key] = $1.to_i if entries[i].file =~ /\A(\d{1,6})-/n
      end
      numbers
    end

    # The name a new file's name stands for: without the position and .rb, %XX read back.
    def name_from_file(file)
      base = file.b.sub(/\.rb\z/i, "")
      base = base.sub(/\A\d+-/, "")
      base.gsub(/%(\h\h)/) { $1.hex.chr }.b
    end

    # Windows opens these as devices whatever follows the first dot.
    def device_name?(file)
      base = file.b.split(".", 2)[0].to_s.sub(/ +\z/n, "")
      !!(base =~ /\A(?:CON|PRN|AUX|NUL|CONIN\$|CONOUT\$|(?:COM|LPT)(?:[0-9]|\xC2[\xB9\xB2\xB3]))\z/in)
    end

    # Why a file name from a manifest may not be used; nil when it is a plain .rb
    # file of the folder on every system.
    def unsafe_file_name(file)
      return "it is empty" if file.empty?
      return "it is not a plain file name (it holds a path separator)" if file.include?("/") || file.include?("\\")
      return "it is not a plain file name (it holds a colon, as drive letters do)" if file.include?(":")
      return "it is not a plain file name" if file == "." || file == ".."
      return "it holds a control character" if file =~ /[\x00-\x1F\x7F]/n
      return "it is a device name on Windows" if device_name?(file)
      return "it ends in a dot or a space" if file =~ /[ .]\z/n
      return "it does not end in .rb" unless file =~ /\.rb\z/in
      nil
    end

    # --- The manifest -------------------------------------------------------------

    Entry = Struct.new(:line, :id, :name_mark, :code_mark, :name, :file) unless const_defined?(:Entry, false)

    def manifest_path(dir)
      File.join(dir, manifest_name)
    end

    # The entries of a manifest; any fault names the manifest and the line.
    def read_manifest(path)
      st = lstat(path)
      refuse("#{shown(path)}: missing (no folder of exported scripts here)") unless st
      # Editors on Windows may put a byte order mark in front.
      data = read_file(path, "", Bounds::SCRIPT_TEXT).delete_prefix("\xEF\xBB\xBF".b)
      where = shown(path)
      entries = []
      files = {}
      number = 0
      data.each_line("\n") do |raw|
        number += 1
        line = raw.chomp("\n").chomp("\r")
        if number == 1
          next if line == format_line
          refuse("#{where}:1: not a manifest of script files (its first line is not \"#{format_line}\")")
        end
        next if line.empty? || line.start_with?("#")
        bad = ->(text) { refuse("#{where}:#{number}: #{text}") }
        fields = line.split("\t", -1)
        unless fields.size == 6
          bad.("expected 6 fields separated by tabs (position, id, name mark, code mark, name, file), found #{fields.size}")
        end
        position, id, name_mark, code_mark, name, file = fields
        bad.("the position \"#{shown(position)}\" is not a number") unless position =~ /\A\d+\z/
        bad.("the id \"#{shown(id)}\" is not an integer") unless id =~ /\A-?\d+\z/
        id = Integer(id, 10)
        ok_name, name_mark = parse_mark(name_mark)
        bad.("the name mark \"#{shown(fields[2])}\" is no encoding a script file may be marked with (- for none)") unless ok_name
        ok_code, code_mark = parse_mark(code_mark)
        bad.("the code mark \"#{shown(fields[3])}\" is no encoding a script file may be marked with (- for none)") unless ok_code
        exact = unescape_name(name)
        bad.("the name \"#{shown(name)}\" holds a backslash that is none of \\\\ \\t \\n \\r \\xHH") unless exact
        why = unsafe_file_name(file)
        bad.("the file \"#{shown(file)}\" cannot be used: #{why}") if why
        bad.("the file #{shown(file)} is already on line #{files[file]}") if files.key?(file)
        files[file] = number
        entries << Entry.new(number, id, name_mark, code_mark, exact, file)
      end
      refuse("#{where}: empty (not a manifest of script files)") if number == 0
      entries
    end

    def manifest_text(lines)
      ([format_line, columns_line] + lines).join("\n") + "\n"
    end

    # --- Reading and writing files ----------------------------------------------

    def lstat(path)
      File.lstat(path)
    rescue Errno::ENOENT, Errno::ENOTDIR
      nil
    end

    # A regular file's bytes, read as the loader reads a script file: never a link,
    # never waiting on a pipe or device (checked by name, then through what was
    # opened), and no more than limit bytes (too_large: what to say past it).
    def read_file(path, context, limit = Bounds::SCRIPT_TEXT, too_large = nil)
      st = lstat(path)
      refuse("#{shown(path)}#{context}: missing") unless st
      refuse("#{shown(path)}#{context}: a link, which is not followed") if st.symlink?
      refuse("#{shown(path)}#{context}: not a file") unless st.file?
      too_large ||= "larger than #{ScrivelStore.megabytes(limit)}"
      flags = File::RDONLY | File::NONBLOCK | File::BINARY
      flags |= File::NOCTTY if defined?(File::NOCTTY)
      flags |= File::NOFOLLOW if defined?(File::NOFOLLOW)
      File.open(path, flags) do |f|
        refuse("#{shown(path)}#{context}: not a file") unless f.stat.file?
        refuse("#{shown(path)}#{context}: #{too_large}") if f.stat.size > limit
        data = f.read(limit + 1) || "".b
        refuse("#{shown(path)}#{context}: #{too_large}") if data.bytesize > limit
        data
      end
    rescue SystemCallError, IOError => e
      refuse("#{shown(path)}#{context}: #{system_message(e)}")
    end

    def script_too_large
      "larger than #{ScrivelStore.megabytes(Bounds::SCRIPT_TEXT)}, the most one script may hold"
    end

    # The texts read so far pass what a collection may hold.
    def check_total(total, path, context)
      return if total <= Bounds::COLLECTION_TEXT
      refuse("#{shown(path)}#{context}: with it the scripts' texts are larger than " \
             "#{ScrivelStore.megabytes(Bounds::COLLECTION_TEXT)} together, the most a collection may hold")
    end

    # Replaces a file only when its bytes change; a new file goes in whole or not at all.
    def write_file(path, bytes)
      st = lstat(path)
      refuse("#{shown(path)}: a link, which is not followed") if st && st.symlink?
      refuse("#{shown(path)}: not a file") if st && !st.file?
      return false if st && st.size == bytes.bytesize && File.binread(path) == bytes
      tmp = File.join(File.dirname(path), ".#{File.basename(path)}.#{Process.pid}.#{rand(1 << 32)}.tmp")
      begin
        File.open(tmp, File::WRONLY | File::CREAT | File::EXCL | File::BINARY) { |f| f.write(bytes) }
        File.rename(tmp, path)
      rescue SystemCallError => e
        File.unlink(tmp) rescue nil
        refuse("#{shown(path)}: #{system_message(e)}")
      end
      true
    end

    # A key under which names that one file system may take for the same file meet
    # (letter case, Unicode normalization).
    def loose_key(file)
      u = file.b.force_encoding(Encoding::UTF_8)
      u = u.unicode_normalize(:nfc) if u.valid_encoding?
      u.downcase(:fold).b
    rescue ArgumentError, Encoding::CompatibilityError
      file.b.downcase
    end

    # Is `file` in the folder one of `listed` under another spelling the file system
    # takes for the same name (a case-insensitive or normalizing one)?
    def same_as_listed?(dir, file, loose)
      others = loose[loose_key(file)] or return false
      others.any? { |g| g != file && File.identical?(File.join(dir, g), File.join(dir, file)) }
    end

    def loose_index(files)
      index = {}
      files.each { |f| (index[loose_key(f)] ||= []) << f }
      index
    end

    # --- Export -------------------------------------------------------------------

    def record_problem(s, i)
      return "record #{i} is not a script record [id, name, code]" unless s.is_a?(Array) && s.size == 3
      return "record #{i}: its id is not an Integer" unless s[0].is_a?(Integer)
      return "record #{i}: its name is not a String" unless s[1].is_a?(String)
      return "record #{i}: its code is not a String" unless s[2].is_a?(String)
      nil
    end

    def text_of(collection, s)
      collection.code_text(s[2])
    rescue Zlib::Error => e
      refuse("Script '#{shown(s[1])}' (id #{s[0]}): its text is damaged (zlib: #{e.message}); nothing was exported")
    end

    # Writes the collection into dir; returns [scripts, files written, files removed].
    def export(collection, dir)
      records = collection.records
      refuse("#{shown(dir)}: not a folder") if File.exist?(dir) && !File.directory?(dir)
      records.each_with_index do |s, i|
        problem = record_problem(s, i)
        refuse("Cannot export: #{problem}") if problem
      end
      begin
        require "fileutils" # loaded when an export needs it, not while every program starts
        FileUtils.mkdir_p(dir)
      rescue SystemCallError => e
        refuse("#{shown(dir)}: #{system_message(e)}")
      end
      with_folder_lock(dir) { export_locked(collection, records, dir) }
    end

    def export_locked(collection, records, dir)
      mpath = manifest_path(dir)
      prior = lstat(mpath) ? read_manifest(mpath) : []
      numbers = file_numbers(record_keys(records.map { |s| [s[0], s[1]] }), prior_numbers(prior))
      width = [3, numbers.empty? ? 0 : numbers.last.to_s.size].max
      copies = {}.compare_by_identity
      plan = records.each_with_index.map do |s, i|
        dumped = Marks.dump_record(s, copies)
        file = file_name(numbers[i], width, s[1])
        line = [i.to_s, s[0].to_s, mark_text(Marks.string_mark(dumped[1])), mark_text(Marks.string_mark(dumped[2])),
                escape_name(s[1]), file].join("\t")
        [file, text_of(collection, s), line]
      end
      new_files = plan.map { |p| p[0] }
      listed = prior.map(&:file)
      listed_set = listed.to_h { |f| [f, true] }
      loose = loose_index(listed)
      # Nothing is written while a file that is not ours stands where one would go, or
      # anything but a plain file where one is to be written or removed.
      keep = new_files.to_h { |f| [f, true] }
      gone = listed.reject { |f| keep[f] }
      new_files.each do |f|
        path = File.join(dir, f)
        st = lstat(path) or next
        unless listed_set[f] || same_as_listed?(dir, f, loose)
          refuse("#{shown(path)}: exists and is not listed in #{manifest_name}; it is not overwritten (nothing was exported)")
        end
        refuse("#{shown(path)}: not a plain file; nothing was exported") unless st.file?
      end
      gone.each do |f|
        path = File.join(dir, f)
        st = lstat(path)
        refuse("#{shown(path)}: not a plain file; it is not removed (nothing was exported)") if st && !st.file? && !st.symlink?
      end
      manifest = manifest_text(plan.map { |p| p[2] }).b
      changed = plan.reject { |f, text, _| listed_set[f] && same_file_bytes?(File.join(dir, f), text) }
      return [records.size, 0, 0] if changed.empty? && gone.empty? && same_file_bytes?(mpath, manifest)
      stage = staging_path(dir)
      make_staging(stage)
      written = 0
      begin
        # Unchanged files stay; one listed under another spelling is written anew.
        changed.each do |f, text, _|
          write_staged(File.join(stage, f), text)
          written += 1
        end
        write_staged(File.join(stage, manifest_name), manifest)
        # The list of files to remove, written last, is the point of no return: once it
        # is there, the export is finished, by this program or by the next export or
        # import of the folder.
        write_file(File.join(stage, gone_list_name), gone.map { |f| f + "\n" }.join.b)
      rescue StandardError
        remove_staging(stage)
        raise
      end
      [records.size, written, finish_staged(dir)]
    end

    # --- Writing a folder so that it is the old one or the new one ---------------
    # An export writes its new and changed files, the manifest and then the list of
    # files to remove into a hidden folder inside the folder; only then are the
    # files moved into place, the manifest last, and the files of scripts that are
    # gone removed after it. Exports and imports hold the folder's lock meanwhile, so
    # neither sees the folder half written, and each first finishes what an export
    # that was cut short after its point of no return left (or throws away what one
    # cut short before it left).

    def staging_name
      ".scrivel-export".b
    end

    def gone_list_name
      "gone.txt".b
    end

    def staging_path(dir)
      File.join(dir, staging_name)
    end

    # How long an export or import waits for another one to finish with the folder.
    def lock_wait_seconds
      30
    end

    # Runs the block holding the folder's lock, a lock on the folder itself where the
    # system can open one (no file is left in the folder), else on a lock file in it.
    def with_folder_lock(dir)
      return yield unless File.directory?(dir)
      lock = begin
        File.open(dir, File::RDONLY)
      rescue SystemCallError
        begin
          File.open(File.join(dir, ".scrivel-lock"), File::RDWR | File::CREAT, 0o644)
        rescue SystemCallError => e
          refuse("#{shown(dir)}: #{system_message(e)}")
        end
      end
      begin
        deadline = Process.clock_gettime(Process::CLOCK_MONOTONIC) + lock_wait_seconds
        until lock.flock(File::LOCK_EX | File::LOCK_NB)
          if Process.clock_gettime(Process::CLOCK_MONOTONIC) > deadline
            refuse("#{shown(dir)}: another export or import has been using this folder for #{lock_wait_seconds} " \
                   "seconds; try again when it has finished")
          end
          sleep 0.02
        end
        finish_cut_short(dir)
        yield
      ensure
        lock.close
      end
    end

    def make_staging(stage)
      remove_staging(stage)
      Dir.mkdir(stage, 0o700)
    rescue SystemCallError => e
      refuse("#{shown(stage)}: #{system_message(e)}")
    end

    def remove_staging(stage)
      st = lstat(stage) or return
      refuse("#{shown(stage)}: not a folder; Scrivel keeps the files of an export there while it writes") unless st.directory?
      Dir.children(stage).each { |f| File.unlink(File.join(stage, f)) }
      Dir.rmdir(stage)
    rescue SystemCallError => e
      refuse("#{shown(stage)}: #{system_message(e)} (left by an export that was cut short)")
    end

    # Into the staging folder, which is this export's alone: a file cut short there is
    # thrown away with it, so it needs no name of its own while it is written.
    def write_staged(path, bytes)
      File.open(path, File::WRONLY | File::CREAT | File::EXCL | File::BINARY, 0o666) { |f| f.write(bytes) }
    rescue SystemCallError => e
      refuse("#{shown(path)}: #{system_message(e)}")
    end

    def same_file_bytes?(path, bytes)
      st = lstat(path)
      st && st.file? && st.size == bytes.bytesize && File.binread(path) == bytes
    rescue SystemCallError
      false
    end

    # What an export cut short left: finished when its list of files to remove was
    # written, else thrown away.
    def finish_cut_short(dir)
      stage = staging_path(dir)
      st = lstat(stage) or return
      if st.directory? && lstat(File.join(stage, gone_list_name))
        finish_staged(dir)
      else
        remove_staging(stage)
      end
    end

    # Moves the staged files into place, then the manifest, then removes the files of
    # scripts that are gone; returns how many were removed. Each step may be run
    # again after a cut: what was moved is no longer staged.
    def finish_staged(dir)
      stage = staging_path(dir)
      staged_manifest = File.join(stage, manifest_name)
      gone = read_file(File.join(stage, gone_list_name), "", Bounds::SCRIPT_TEXT).split("\n")
      # Still staged: the files go first, the manifest after them. Once it has moved,
      # the files have too.
      if lstat(staged_manifest)
        read_manifest(staged_manifest).each do |e|
          from = File.join(stage, e.file)
          File.rename(from, File.join(dir, e.file)) if lstat(from)
        end
        File.rename(staged_manifest, manifest_path(dir))
      end
      entries = read_manifest(manifest_path(dir))
      listed = entries.map(&:file)
      listed_set = listed.to_h { |f| [f, true] }
      loose = loose_index(listed)
      removed = 0
      gone.each do |f|
        next if listed_set[f] || unsafe_file_name(f)
        path = File.join(dir, f)
        st = lstat(path) or next
        # On a system that ignores letter case, a script renamed only in case is the
        # file just moved into place.
        next if same_as_listed?(dir, f, loose) || !(st.file? || st.symlink?)
        File.unlink(path)
        removed += 1
      end
      remove_staging(stage)
      removed
    rescue SystemCallError => e
      refuse("#{shown(dir)}: #{system_message(e)}; the export was cut short, and the next export or import of " \
             "the folder finishes it")
    end

    # --- Import -------------------------------------------------------------------

    # The .rb files of dir that the manifest does not list (hidden files left out).
    def unlisted(dir, entries)
      listed = entries.to_h { |e| [e.file, true] }
      loose = loose_index(entries.map(&:file))
      names = begin
        Dir.children(dir).map(&:b)
      rescue SystemCallError => e
        refuse("#{shown(dir)}: #{system_message(e)}")
      end
      names.select do |f|
        next false unless f =~ /\.rb\z/in && !f.start_with?(".") && !listed[f]
        st = lstat(File.join(dir, f))
        st && (st.file? || st.symlink?) && !same_as_listed?(dir, f, loose)
      end.sort
    end

    # Builds the collection that dir describes. old: the records whose compressed
    # code is kept where id and text are the same. Returns [records, edited, added, the
    # texts by code (for the collection's cache)].
    def import(dir, collection, add_new)
      with_folder_lock(dir) { import_locked(dir, collection, add_new) }
    end

    def import_locked(dir, collection, add_new)
      old = collection.records
      entries = read_manifest(manifest_path(dir))
      total = 0
      texts = entries.map do |e|
        path = File.join(dir, e.file)
        where = " (#{manifest_name} line #{e.line})"
        text = read_file(path, where, Bounds::SCRIPT_TEXT, script_too_large)
        check_total(total += text.bytesize, path, where)
        text
      end
      extra = unlisted(dir, entries)
      unless extra.empty? || add_new
        refuse("#{shown(dir)}: #{extra.size == 1 ? "a script file" : "#{extra.size} script files"} not listed in " \
             "#{manifest_name}: #{extra.map { |f| shown(f) }.join(", ")} (--add-new adds them above the last script)")
      end
      before = {}
      if old.is_a?(Array)
        kept = old.select { |s| s.is_a?(Array) && s[0].is_a?(Integer) }
        record_keys(kept.map { |s| [s[0], s[1]] }).each_with_index { |key, i| before[key] = kept[i] }
      end
      keys = record_keys(entries.map { |e| [e.id, e.name] })
      edited = 0
      known = {}.compare_by_identity # the texts of the new codes, for the collection's cache
      records = entries.each_with_index.map do |e, i|
        text = texts[i]
        prior = before[keys[i]]
        same = prior && prior[2].is_a?(String) && (collection.code_text(prior[2]) rescue nil) == text
        edited += 1 unless same
        record = [e.id, e.name, Marks.adopt_code(same ? prior[2] : Zlib::Deflate.deflate(text))]
        known[record[2]] = text.freeze
        Marks.keep(record, e.name_mark, e.code_mark)
        record
      end
      taken = records.to_h { |s| [s[0], true] }
      extra.each do |f|
        path = File.join(dir, f)
        st = lstat(path)
        refuse("#{shown(path)}: a link, which is not followed") if st && st.symlink?
        next unless st && st.file?
        id = nil
        id = rand(100000000) while id.nil? || taken.key?(id)
        taken[id] = true
        text = read_file(path, "", Bounds::SCRIPT_TEXT, script_too_large)
        check_total(total += text.bytesize, path, "")
        code = Marks.adopt_code(Zlib::Deflate.deflate(text))
        known[code] = text.freeze
        records.insert(records.empty? ? 0 : records.size - 1, [id, name_from_file(f), code])
      end
      [records, edited, records.size - entries.size, known]
    end

    # --- Syntax check -------------------------------------------------------------
    # What the check compiles, script by script (the compiling is ScriptCheck's).
    # Flat, four values a script: position, the name as the manifest writes it, the
    # text (nil when it is damaged), and the damage.
    def check_texts(collection)
      rows = []
      collection.records.each_with_index do |s, i|
        text = begin
          collection.code_text(s[2])
        rescue Zlib::Error => e
          rows.push(i, escape_name(s[1]), nil, "its text is damaged (zlib: #{e.message})".b)
          next
        end
        rows.push(i, escape_name(s[1]), text, nil)
      end
      rows
    end
  end

  # What the programs call, on the collection they work on.
  class Collection
    # Writes the collection into dir; returns [scripts, files written, files removed].
    def export_files(dir)
      ScriptFiles.export(self, dir)
    end

    # The collection becomes what dir holds; the one it replaces is kept (see
    # restore_replaced). Returns [scripts, edited, added]; on any failure the
    # collection stays as it was.
    def import_files(dir, add_new)
      records, edited, added, texts = ScriptFiles.import(dir, self, add_new)
      replace_keeping(records, texts)
      [records.size, edited, added]
    end

    # The .rb files of an exported folder that its manifest does not list.
    def unlisted_files(dir)
      ScriptFiles.with_folder_lock(dir) do
        ScriptFiles.unlisted(dir, ScriptFiles.read_manifest(ScriptFiles.manifest_path(dir)))
      end
    end

    # Four values per script (see ScriptFiles.check_texts).
    def check_texts
      ScriptFiles.check_texts(self)
    end

    # Every record as three flat values: its id, its name, and a number that is
    # another one whenever the record's text is replaced (its code's Ruby object), so
    # the check tells a changed script without reading every text.
    def text_versions
      @records.flat_map { |s| [s[0], s[1], s[2].object_id] }
    end

    # Every name as the manifest and check write it.
    def escaped_names
      @records.map { |s| ScriptFiles.escape_name(s[1]) }
    end
  end
end
