# The script collection of the open project and every operation on it.
# The window side calls these functions through short expressions; it never
# reads the file itself. Names and code are byte Strings (binary).
require "zlib"

$scripts = []

def load_scripts(file)
  data = File.open(file, "rb") { |f| f.read }
  $scripts = Marshal.load(data)
  nil
end

def get_script_names
  $scripts.map { |s| s[1] }
end

def find_script(id)
  $scripts.find { |s| s[0] == id }
end

def get_script_name(id)
  s = find_script(id)
  raise "Invalid script ID" if s.nil? || s[1].nil?
  s[1]
end

def get_script(id)
  s = find_script(id)
  raise "Invalid script ID" if s.nil? || s[2].nil?
  Zlib::Inflate.inflate(s[2])
end

def set_script_contents(id, script)
  s = find_script(id)
  raise "Invalid script ID" if s.nil?
  s[2] = Zlib::Deflate.deflate(script)
  nil
end

def save_scripts(filename)
  File.open(filename, "wb") { |f| f.write(Marshal.dump($scripts)) }
  nil
end

def is_main?(id)
  !$scripts.empty? && $scripts[-1][0] == id
end

def id_exists?(id)
  return true if id.nil?
  $scripts.any? { |s| s[0] == id }
end

def insert(pos = -1, script = "", name = "", id = nil, deflate = true)
  id = rand(100000000) while id_exists?(id)
  pos = $scripts.empty? ? 0 : $scripts.size - 1 if pos == -1
  script = Zlib::Deflate.deflate(script) if deflate
  $scripts.insert(pos, [id, name, script])
  pos
end

def paste(pos = -1)
  record = Marshal.load($pasted)
  $pasted = nil
  insert(pos, record[2], record[1], record[0], false)
end

def dump(pos)
  Marshal.dump($scripts[pos])
end

def delete(pos)
  $scripts.delete_at(pos)
  nil
end

def global_search(expr)
  $results = []
  $scripts.each do |s|
    Zlib::Inflate.inflate(s[2]).each_line.with_index(1) do |line, n|
      m = line.match(expr)
      next unless m
      context = (m.pre_match + ">" + m[0] + "<" + m.post_match).strip
      $results << [s[1], n.to_s, context, s[0].to_s, m.begin(0).to_s, m.end(0).to_s]
    end
  end
  nil
end

def inflate_scripts
  $scripts.map { |s| [s[0].to_s, s[1], Zlib::Inflate.inflate(s[2])] }
end
