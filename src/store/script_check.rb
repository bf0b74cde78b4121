# The syntax check of one script: its text is compiled to instructions and
# nothing of it runs (a BEGIN block or a method call at the top runs only when
# the instructions do, and they never are). The text comes as the game's editor
# stores it, UTF-8, with any `coding:` comment of its first lines already made
# plain: Ruby 1.8 ignores them, and 3.1 would read the text in that encoding or
# load that encoding's library.
module ScrivelCheck
  # A regular expression may name the encodings of Ruby 1.8's kcode letters
  # (/e, /s); they are loaded here, so no script makes the check load a library.
  [Encoding::EUC_JP, Encoding::Windows_31J].each { |e| "".force_encoding(e) }

  # nil when the text compiles; else the parser's message, each error placed as
  # "label:line: ".
  def self.compile(text, label)
    verbose = $VERBOSE
    $VERBOSE = nil # warnings are not errors
    RubyVM::InstructionSequence.compile(text.dup.force_encoding(Encoding::UTF_8), label, label, 1)
    nil
  rescue SyntaxError => e
    e.message.b
  rescue SystemStackError
    "#{label}:1: the script is nested too deeply to be compiled".b
  rescue StandardError, ScriptError => e
    "#{label}:1: #{e.message}".b
  ensure
    $VERBOSE = verbose
  end
end
