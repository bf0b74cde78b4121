# What a script run may not do to the program it runs in. Scripts run inside the
# editor's own process: these calls would end it, replace it with another program,
# copy it, or leave handlers behind that take it over later. Each one ends the run
# with an error at the script's line instead. Evaluated before every run, so a
# guard that a script removed or replaced is back for the next one; the original
# methods are gone from the first run on, so nothing can reach them again.
#
# SecurityError is no StandardError: a plain `rescue` in the script does not take
# the error for one of its own and carry on.

module ScrivelRunGuard
  def self.refuse(name, at)
    raise SecurityError,
          "#{name} is not available here: scripts that run inside the editor cannot end, replace, copy or " \
          "signal it",
          at
  end
end

module Kernel
  # Ending the process (exit! skips every ensure), replacing it, copying it,
  # and registering code that the program would run later at the wrong time.
  %i[exit exit! abort exec fork trap at_exit syscall].each do |name|
    define_method(name) { |*| ScrivelRunGuard.refuse(name, caller) }
    module_function name
  end
end

class << Process
  # Signals go to whole groups for 0 and negative numbers, and to us for our own
  # id; game scripts have no use for signals, so none are sent (keeping the
  # original to pass others on would leave it where a script could find it).
  # _fork is where every copy of the process is made (fork, IO.popen("-"),
  # open("|-")); starting other programs (system, spawn) takes another way.
  %i[exit exit! abort exec fork _fork daemon kill].each do |name|
    define_method(name) { |*| ScrivelRunGuard.refuse("Process.#{name}", caller) }
  end
end

class << Signal
  define_method(:trap) { |*| ScrivelRunGuard.refuse("Signal.trap", caller) }
end

# The standard streams stay the program's own: the real ones carry its messages
# (and a closed one would pass its number on to the next file opened, such as a
# save), its own object collects the scripts' output. Game scripts reopen them for
# a debug console; here that does nothing, and the output still shows.
[STDIN, STDOUT, STDERR, $stdin, $stdout, $stderr].uniq.each do |io|
  io.define_singleton_method(:reopen) { |*| self }
  %i[close close_read close_write].each { |name| io.define_singleton_method(name) { nil } }
end
