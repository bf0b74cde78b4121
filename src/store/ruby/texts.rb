require "zlib"

module ScrivelStore
  # A zlib stream whose text would pass its bound; no more than the bound (and one
  # piece) was inflated.
  class TextTooLarge < Zlib::Error; end

  # A script's text from its zlib stream, within the bounds, and what the store
  # says of a script whose text it cannot take.
  module Texts
    module_function

    # The text of a zlib stream, inflated piece by piece and given up as soon as it
    # passes limit bytes. Reads as Zlib::Inflate.inflate does: what follows the end
    # of the stream is not looked at. spent: [bytes], grows by the text made, also
    # when the stream turns out damaged or too large.
    def inflate(code, limit, spent = nil)
      z = Zlib::Inflate.new
      text = "".b
      at = 0
      n = code.bytesize
      while at < n && !z.finished?
        text << z.inflate(code.byteslice(at, Bounds::INFLATE_PIECE))
        at += Bounds::INFLATE_PIECE
        raise TextTooLarge, "more than #{limit} bytes" if text.bytesize > limit
      end
      text << z.finish unless z.finished?
      raise TextTooLarge, "more than #{limit} bytes" if text.bytesize > limit
      text
    ensure
      spent[0] += text.bytesize if spent && text
      z.close if z
    end

    def label(s)
      "Script '#{s[1]}' (id #{s[0]})"
    end

    def too_large_message(s)
      "#{label(s)}: its text is larger than #{ScrivelStore.megabytes(Bounds::SCRIPT_TEXT)}, the most one script may hold"
    end

    def collection_too_large_message(s)
      "#{label(s)}: with it the texts of the scripts are larger than " \
        "#{ScrivelStore.megabytes(Bounds::COLLECTION_TEXT)} together, the most a collection may hold"
    end

    def damaged_message(s, error)
      return too_large_message(s) if error.is_a?(TextTooLarge)
      "#{label(s)}: its text is damaged (zlib: #{error.message})"
    end
  end
end
