#!/usr/bin/env bash
# Whole-process scrivel-cli against ripgrep (search) and a plain ruby process
# (list, cat), side by side in one run, with the ratios.
#   bench_cli.sh SCRIVEL_CLI [FIXTURES]
# Needs hyperfine and rg. The texts for rg are written once into a temporary folder.
set -euo pipefail
cli=$1
fixtures=${2:-$(dirname "$0")/../../shared/fixtures}
file=$fixtures/essentials-gen5-v17.2/Data/Scripts.rxdata
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ruby --disable-gems -rzlib -e '
  Marshal.load(File.binread(ARGV[0])).each_with_index { |(_, _, z), i|
    File.binwrite(File.join(ARGV[1], "%04d.rb" % i), Zlib::Inflate.inflate(z)) }' "$file" "$tmp"
names='puts Marshal.load(File.binread(ARGV[0])).each_with_index.map { |(_, n, _), i| "#{i}: #{n}" }'
one='require "zlib"; print Zlib::Inflate.inflate(Marshal.load(File.binread(ARGV[0])).find { |r| r[0] == ARGV[1].to_i }[2])'
id=$(ruby --disable-gems -e 'print Marshal.load(File.binread(ARGV[0]))[3][0]' "$file")

mean() {  # command... -> mean seconds
  hyperfine -N -i -w 3 -r 30 --export-json "$tmp/r.json" "$@" >/dev/null 2>&1
  ruby -rjson -e 'print JSON.parse(File.read(ARGV[0]))["results"][0]["mean"]' "$tmp/r.json"
}
row() {  # label ours other other-name
  printf "  %-38s %8.2f ms   %-5s %8.2f ms  (ours/%s %5.2f)\n" "$1" "$(echo "$2*1000" | bc -l)" "$4" \
    "$(echo "$3*1000" | bc -l)" "$4" "$(echo "$2/$3" | bc -l)"
}
echo "Whole-process scrivel-cli on Essentials, mean of 30 runs"
for q in "pokemon:" "^\\s*def\\s+\\w+:--regex" "zzqqxxnotthere:"; do
  pat=${q%%:*}; opt=${q#*:}
  ours=$(mean "$cli search $opt $file '$pat'")
  rgopt=-i; [ -n "$opt" ] && rgopt=""
  theirs=$(mean "rg $rgopt -n --no-heading -e '$pat' $tmp")
  row "search $pat" "$ours" "$theirs" rg
done
ours=$(mean "$cli list $file"); theirs=$(mean "ruby --disable-gems -e '$names' $file")
row "list" "$ours" "$theirs" ruby
ours=$(mean "$cli cat $file $id"); theirs=$(mean "ruby --disable-gems -e '$one' $file $id")
row "cat (one script)" "$ours" "$theirs" ruby
