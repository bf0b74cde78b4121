# Runs one script of the collection as the game does: at the top level, under the
# name the game gives it (Section and its position, e.g. Section012, which the
# runner passes), so its errors, backtraces and __FILE__ read as in the game; and
# hands the runner the facts of how it ended. Warnings name the script they are
# about by its own name.
#
# Scripts of the game's time redefine core methods (Array#first, String#bytesize
# and more), so what runs here after them calls only the methods as they were
# before any script ran.
module ScrivelRun
  ARRAY_AT = Array.instance_method(:[])
  ARRAY_SIZE = Array.instance_method(:size)
  ARRAY_PUSH = Array.instance_method(:push)
  ARRAY_CLEAR = Array.instance_method(:clear)
  ARRAY_DUP = Kernel.instance_method(:dup)
  HASH_AT = Hash.instance_method(:[])
  HASH_SET = Hash.instance_method(:[]=)
  STRING_GSUB = String.instance_method(:gsub)
  STRING_TO_I = String.instance_method(:to_i)
  IS_A = Kernel.instance_method(:is_a?)
  CLASS_OF = Kernel.instance_method(:class)
  MODULE_NAME = Module.instance_method(:name)
  MESSAGE = Exception.instance_method(:message)
  BACKTRACE = Exception.instance_method(:backtrace)
  LOCATIONS = Exception.instance_method(:backtrace_locations)
  EXIT_STATUS = SystemExit.instance_method(:status)
  PATH = Thread::Backtrace::Location.instance_method(:path)
  LINENO = Thread::Backtrace::Location.instance_method(:lineno)
  LABEL = Thread::Backtrace::Location.instance_method(:label)
  EVAL = Binding.instance_method(:eval)
  TOP = TOPLEVEL_BINDING

  NAMES = {}  # position => the name the user knows the script by
  USED = {}
  NEWLY_USED = []

  # Script names in place of their labels at the start of each line.
  def self.named(text)
    return text unless IS_A.bind_call(text, String)
    STRING_GSUB.bind_call(text, /^Section(\d+)(?=:\d)/) do
      name = HASH_AT.bind_call(NAMES, STRING_TO_I.bind_call($1))
      name.nil? ? $& : name
    end
  end

  # A feature of the stand-in library that a script used, for the runner to note once.
  def self.used(what)
    return if HASH_AT.bind_call(USED, what)
    HASH_SET.bind_call(USED, what, true)
    ARRAY_PUSH.bind_call(NEWLY_USED, what.to_s)
  end

  def self.take_used
    taken = ARRAY_DUP.bind_call(NEWLY_USED)
    ARRAY_CLEAR.bind_call(NEWLY_USED)
    taken
  end

  # nil when the script ran to its end; else ['exit', status, trace...] or
  # ['error', class, message, trace...], the trace as path, line, method per entry
  # (line -1: the entry is one text).
  def self.script(text, label)
    binding = EVAL.bind_call(TOP, 'binding')
    EVAL.bind_call(binding, text, label, 1)
    nil
  rescue SystemExit => e
    status = EXIT_STATUS.bind_call(e)
    trace(e, ['exit', IS_A.bind_call(status, Integer) ? status : 1])
  rescue Exception => e
    name = MODULE_NAME.bind_call(CLASS_OF.bind_call(e)) rescue nil
    message = MESSAGE.bind_call(e) rescue nil
    trace(e, ['error', IS_A.bind_call(name, String) ? name : '', IS_A.bind_call(message, String) ? message : ''])
  end

  def self.trace(e, facts)
    locations = LOCATIONS.bind_call(e) rescue nil
    entries = locations || (BACKTRACE.bind_call(e) rescue nil)
    return facts unless IS_A.bind_call(entries, Array)
    n = ARRAY_SIZE.bind_call(entries)
    i = 0
    while i < n
      entry = ARRAY_AT.bind_call(entries, i)
      if locations
        ARRAY_PUSH.bind_call(facts, PATH.bind_call(entry), LINENO.bind_call(entry), LABEL.bind_call(entry))
      else
        ARRAY_PUSH.bind_call(facts, IS_A.bind_call(entry, String) ? entry : '', -1, '')
      end
      i += 1
    end
    facts
  end
end

module Warning
  def self.warn(message, category: nil, **)
    super(ScrivelRun.named(message), category: category)
  end
end
