# The global search done the simple way, every line on its own: the reference the
# whole-text search is held to.
def plain_global_search(expr)
  rows = []
  $scripts.each do |s|
    Zlib::Inflate.inflate(s[2]).each_line.with_index(1) do |line, n|
      m = line.match(expr) or next
      context = (m.pre_match + ">" + m[0] + "<" + m.post_match).strip
      rows << [s[1], n.to_s, context, s[0].to_s, m.begin(0).to_s, m.end(0).to_s]
    end
  end
  rows
end

# nil when both agree, else the first row where they part.
def compare_search(expr)
  global_search(expr)
  got = $results
  want = plain_global_search(expr)
  return nil if got == want
  i = (0...[got.size, want.size].max).find { |k| got[k] != want[k] }
  "rows #{got.size} vs #{want.size}; first difference at #{i}: #{got[i].inspect} vs #{want[i].inspect}"
end
