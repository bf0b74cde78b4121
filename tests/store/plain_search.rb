# The global search done the simple way, every line on its own: the reference the
# store's search is held to. Evaluated on a collection; its rows flat, six Strings
# each (name, line, marked line, id, start, end).
def plain_global_search(re)
  rows = []
  @records.each do |s|
    Zlib::Inflate.inflate(s[2]).each_line.with_index(1) do |line, n|
      m = line.match(re) or next
      context = (m.pre_match + ">" + m[0] + "<" + m.post_match).strip
      rows.push(s[1], n.to_s, context, s[0].to_s, m.begin(0).to_s, m.end(0).to_s)
    end
  end
  rows
end
