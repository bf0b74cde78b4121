# The global search done the simple way, every line on its own: the reference the
# store's search is held to. Evaluated on a collection; its rows flat, six Strings
# each (name, line, marked line, id, start, end). A UTF-8 Regexp reads each line as
# UTF-8, its bytes that are no UTF-8 as SUB; offsets count bytes either way.
def plain_global_search(re)
  rows = []
  utf8 = re.encoding == Encoding::UTF_8
  @records.each do |s|
    Zlib::Inflate.inflate(s[2]).each_line.with_index(1) do |line, n|
      read = utf8 ? line.dup.force_encoding(Encoding::UTF_8).scrub { |bad| "\x1A" * bad.bytesize } : line
      m = read.match(re) or next
      b = m.pre_match.bytesize
      e = b + m[0].bytesize
      context = (line.byteslice(0, b) + ">" + line.byteslice(b, e - b) + "<" + line.byteslice(e..)).strip
      rows.push(s[1], n.to_s, context, s[0].to_s, b.to_s, e.to_s)
    end
  end
  rows
end
