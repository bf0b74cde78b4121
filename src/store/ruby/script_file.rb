module ScrivelStore
  # Reading a script file. Only a regular file is read: a named pipe would keep the
  # program waiting for good, a device may never end.
  module ScriptFile
    module_function

    def kind(stat)
      case stat.ftype
      when "directory" then "a folder"
      when "fifo" then "a named pipe"
      when "characterSpecial", "blockSpecial" then "a device"
      when "socket" then "a socket"
      else "no regular file"
      end
    end

    def check(file, stat, size = stat.size)
      ScrivelStore.refuse("#{file}: not a script collection: it is #{kind(stat)}", :not_a_file, file) unless stat.file?
      return if size <= Bounds::FILE
      ScrivelStore.refuse("#{file}: not a script collection: it is larger than " \
                          "#{ScrivelStore.megabytes(Bounds::FILE)}, the most a script file may be", :refused, file)
    end

    # The bytes of a script file. The name is looked at before it is opened
    # (opening a device can do things), and what was opened is checked again,
    # through its descriptor, before it is read.
    def read(file)
      check(file, File.stat(file))
      File.open(file, File::RDONLY | File::NONBLOCK | File::NOCTTY | File::BINARY) do |f|
        stat = f.stat
        check(file, stat)
        data = f.read(Bounds::FILE + 1) || "".b
        check(file, stat, data.bytesize) # it may have grown since
        data
      end
    rescue SystemCallError, IOError => e
      ScrivelStore.refuse("#{file}: #{ScrivelStore.system_reason(e)}", ScrivelStore.system_kind(e), file)
    end
  end
end
