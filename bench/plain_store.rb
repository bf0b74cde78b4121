# The same store operations in a plain ruby process, the straightforward way:
# Marshal, Zlib and a per-line search. Prints "operation milliseconds" lines.
# Arguments: FILE SAVE_PATH ROUNDS PATTERN...   (patterns as Regexp sources, "i" flag
# prefixed "(?i)" where wanted)
require "zlib"

file, save_path, rounds = ARGV[0], ARGV[1], ARGV[2].to_i
patterns = ARGV[3..].map { |p| Regexp.new(p.b) }

def median_ms(rounds)
  times = Array.new(rounds) do
    t = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    yield
    (Process.clock_gettime(Process::CLOCK_MONOTONIC) - t) * 1000.0
  end
  times.sort[times.size / 2]
end

scripts = nil
names = nil
puts "load #{median_ms(rounds) { scripts = Marshal.load(File.binread(file)); names = scripts.map { |s| s[1] } }}"
puts "read #{median_ms(rounds) { scripts.each { |s| Zlib::Inflate.inflate(s[2]) } }}"
patterns.each_with_index do |re, k|
  rows = nil
  ms = median_ms(rounds) do
    rows = []
    scripts.each do |s|
      Zlib::Inflate.inflate(s[2]).each_line.with_index(1) do |line, n|
        m = line.match(re) or next
        rows << [s[1], n.to_s, (m.pre_match + ">" + m[0] + "<" + m.post_match).strip, s[0].to_s,
                 m.begin(0).to_s, m.end(0).to_s]
      end
    end
  end
  puts "search#{k} #{ms} #{rows.size}"
end
puts "save #{median_ms(rounds) { File.open(save_path, "wb") { |f| f.write(Marshal.dump(scripts)); f.flush; f.fsync } }}"
