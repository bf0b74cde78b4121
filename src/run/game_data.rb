# The game's own functions for its data files. load_data reads a file of the
# project (Data/Actors.rxdata and the like) with Marshal, into the game library's
# classes, as the game does; a file saved earlier in the same run is read from
# where save_data put it. save_data writes into a folder of the run's own, never
# into the project. A file that is not there gives the game's own error.
module ScrivelGameData
  @save_folder = nil

  class << self
    attr_accessor :save_folder

    # The parts of a path as the game names it (on Windows: \ or /, any case).
    def parts(filename)
      filename.to_s.tr('\\', '/').split('/').reject { |p| p.empty? || p == '.' || p == '..' || p =~ /\A[A-Za-z]:\z/ }
    end

    def saved_path(filename)
      return nil unless @save_folder
      File.join(@save_folder, *parts(filename))
    end

    # Where a file to read is: saved in this run, else in the project, the exact
    # name first, else each part matched without regard to case.
    def find(filename)
      saved = saved_path(filename)
      return saved if saved && File.file?(saved)
      name = filename.to_s
      return name if File.file?(name)
      found = name.start_with?('/') ? '/' : '.'
      parts(name).each do |part|
        return nil unless File.directory?(found)
        match = Dir.children(found).find { |c| c.casecmp?(part) }
        return nil unless match
        found = File.join(found, match)
      end
      File.file?(found) ? found : nil
    end
  end
end

def load_data(filename)
  path = ScrivelGameData.find(filename)
  raise Errno::ENOENT, filename.to_s unless path
  File.open(path, 'rb') { |f| Marshal.load(f) }
end

def save_data(obj, filename)
  path = ScrivelGameData.saved_path(filename)
  raise Errno::EACCES, filename.to_s unless path && !ScrivelGameData.parts(filename).empty?
  require 'fileutils'
  FileUtils.mkdir_p(File.dirname(path))
  File.open(path, 'wb') { |f| Marshal.dump(obj, f) }
  nil
end
