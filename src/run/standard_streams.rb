# A run's output: standard output and standard error are the runner's own, whose
# every byte goes to the results window in the order written, whatever writes it
# ($stdout, STDOUT, warn, pp, a program the script starts). Output is not held
# back, so it shows while the run goes on.
$stdout = STDOUT
$stderr = STDERR
$stdin = STDIN
STDOUT.sync = true
STDERR.sync = true

# Game scripts reopen the streams for a debug console (a file named CONOUT$ on
# Windows); here that would make a file in the project and hide the output, and
# closing them would hide it too. Both do nothing.
[STDIN, STDOUT, STDERR].each do |io|
  io.define_singleton_method(:reopen) { |*| self }
  %i[close close_read close_write].each { |name| io.define_singleton_method(name) { nil } }
end
