require "zlib"
$scripts = []
def get_script_names
  $scripts.map { |s| s[1] }
end
