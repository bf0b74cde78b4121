# The collection as files and back in a plain ruby process, the straightforward
# way: one file per script named by position and id, a line per script in a list,
# no checks. Prints "operation milliseconds" lines.
# Arguments: FILE DIR OUT ROUNDS
require "zlib"
require "fileutils"

file, dir, out, rounds = ARGV[0], ARGV[1], ARGV[2], ARGV[3].to_i

def median_ms(rounds, before = nil)
  times = Array.new(rounds) do
    before&.call
    t = Process.clock_gettime(Process::CLOCK_MONOTONIC)
    yield
    (Process.clock_gettime(Process::CLOCK_MONOTONIC) - t) * 1000.0
  end
  times.sort[times.size / 2]
end

scripts = Marshal.load(File.binread(file))
fresh = -> { FileUtils.rm_rf(dir); FileUtils.mkdir_p(dir) }
write = lambda do
  list = scripts.each_with_index.map do |s, i|
    name = "#{i.to_s.rjust(3, "0")}-#{s[0]}.rb"
    File.binwrite(File.join(dir, name), Zlib::Inflate.inflate(s[2]))
    "#{i}\t#{s[0]}\t#{name}"
  end
  File.binwrite(File.join(dir, "list.txt"), list.join("\n") + "\n")
end
puts "export #{median_ms(rounds, fresh) { write.call }}"
puts "import #{median_ms(rounds) {
  records = File.binread(File.join(dir, "list.txt")).each_line.map do |line|
    i, id, name = line.chomp.split("\t")
    [id.to_i, scripts[i.to_i][1], Zlib::Deflate.deflate(File.binread(File.join(dir, name)))]
  end
  File.binwrite(out, Marshal.dump(records))
}}"
