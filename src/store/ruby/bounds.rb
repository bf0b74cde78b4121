# What one file can make the program do, whatever it holds, and how the store says
# no. Every part of the store lives in the module ScrivelStore; this part comes first.
module ScrivelStore
  # A 1 MB zlib stream may inflate to 1 GB. Real games stay far below these (the
  # largest script known holds about 0.7 MB of text, the largest collection about
  # 5 MB).
  module Bounds
    FILE = 64 << 20             # bytes of a script file
    SCRIPT_TEXT = 16 << 20      # bytes of text in one script
    COLLECTION_TEXT = 64 << 20  # bytes of text in all scripts together
    SEARCH_ROWS = 100_000       # rows one search gives
    # Bytes of a stream inflated at a time: deflate packs at most about 1,000 to 1,
    # so one piece makes at most about 4 MB of text.
    INFLATE_PIECE = 4096
  end

  # The store's own failures: a message for the user, without the place in this
  # program where it was raised. kind tells the program what went wrong (:missing,
  # :not_a_file, :refused, :damaged, :no_script, :system, :bad_pattern, :failed);
  # file: what the message is about, where there is one.
  class Refusal < RuntimeError
    attr_reader :kind, :file

    def initialize(message, kind = :refused, file = nil)
      super(message)
      @kind = kind
      @file = file
    end
  end

  module_function

  def refuse(text, kind = :refused, file = nil)
    raise Refusal.new(text, kind, file), text, []
  end

  def megabytes(bytes)
    "#{bytes >> 20} MB"
  end

  # What the system said, without Ruby's additions (the call and the path after it).
  def system_reason(e)
    e.is_a?(SystemCallError) && e.errno ? SystemCallError.new(nil, e.errno).message : e.message
  end

  # The kind of a failure the system reported.
  def system_kind(e)
    case e
    when Errno::ENOENT, Errno::ENOTDIR then :missing
    when Errno::EISDIR then :not_a_file
    else :system
    end
  end
end
