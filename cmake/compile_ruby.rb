# ruby compile_ruby.rb SOURCE OUT LABEL
# The instructions of a Ruby program the app carries, made by the Ruby the app
# embeds, so it need not compile them when it starts. The CRC-32 of the source goes
# with them: the program takes them only for the very source it carries.
require "zlib"

source, out, label = ARGV
text = File.binread(source)
iseq = RubyVM::InstructionSequence.compile(text, label, label, 1)
File.binwrite(out, iseq.to_binary(Zlib.crc32(text).to_s))
