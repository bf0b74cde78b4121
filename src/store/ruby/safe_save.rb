module ScrivelStore
  # Writing a script file so that nothing is lost, whatever happens meanwhile.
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
  module SafeSave
    module_function

    # Writes data as filename; a failure names the user's file and the system's
    # reason, not the temporary file or the place in this program. Returns the note
    # on copies that cut-short saves left beside it (nil: none).
    def save(filename, data)
      write_file_safely(filename, data)
    rescue StandardError => e
      ScrivelStore.refuse(failure(filename, e), failure_kind(e), filename)
    end

    # Something that is no regular file stands where the file is to go.
    class NotRegular < StandardError; end

    def failure_kind(e)
      return :not_a_file if e.is_a?(NotRegular)
      e.is_a?(SystemCallError) ? ScrivelStore.system_kind(e) : :failed
    end

    def failure(filename, e)
      "Could not save #{filename}: #{ScrivelStore.system_reason(e)}"
    end

    # Puts a kept version of the file back as it was, byte for byte, once it has
    # passed the check every loaded file passes. Returns the note on left copies.
    def restore(filename, version)
      data = ScriptFile.read(version)
      what = "#{version}: not a script collection"
      loaded, starts = Records.safe_load(data, what, true)
      Records.check_collection(loaded, what, starts)
      save(filename, data)
    end

    # The system's names and settings, loaded when a save first needs them (not while
    # every program of Scrivel starts).
    def etc
      require "etc"
      Etc
    end

    def save_host
      etc.uname[:nodename].to_s.b.gsub(/[^A-Za-z0-9.-]/n, "_")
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
      ticks && boot && boot.to_i + ticks.to_f / etc.sysconf(Etc::SC_CLK_TCK)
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
          current = (ScriptFile.read(target) rescue nil)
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
      raise NotRegular, "it is #{ScriptFile.kind(old)}, not a regular file" if old && !old.file?
      # Renaming would replace even a file the user may not write; refuse as writing would.
      raise Errno::EACCES, target if old && !(writable_by_mode?(old) && File.writable?(target))
      note = left_behind_note(filename, clear_left_behind(target))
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
      note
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
        previous = f.read(Bounds::FILE + 1) || "".b
        raise "it is larger than #{ScrivelStore.megabytes(Bounds::FILE)}, too large to keep a copy of" if previous.bytesize > Bounds::FILE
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
            raise DamagedInPlace, "#{ScrivelStore.system_reason(e)}; putting the file back failed too, so it may be damaged: " \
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
  end
end
