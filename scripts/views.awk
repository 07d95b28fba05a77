# What an editor's view shows, from 32-bit bitmaps (the bytes after their 54-byte headers, as
# `od -An -v -tu1` prints them, one file after the other). Prints one line; exit status 0 when the
# view shows what is asked.
#
# mode=text: two pictures of one size w x h, the view with its text and without it; counts the
# pixels of the box x0..x1 x y0..y1 (y down, ends excluded) whose colour the text changes.
# The view shows its text when there are at least `least` of them.
#
# mode=symbols: the symbol texture (sw x sh, cells of 16 texels) and then the map's picture
# (w x h); for each technic kind (columns 0 to 5 of the texture's fourth row of cells) counts the
# picture's pixels of the colours that kind's cell alone holds among the technics' cells. The
# map tells the kinds apart when at least two kinds show `least` pixels or more.
FNR == 1 { file++; at = 0 }
{
  for (i = 1; i <= NF; i++) {
    if (file == 1) first[at++] = $i
    else second[at++] = $i
  }
}
function colour(bytes, p) { return bytes[4 * p] + 256 * bytes[4 * p + 1] + 65536 * bytes[4 * p + 2] }
function abs(v) { return v < 0 ? -v : v }
function change(p,   k, sum) { for (k = 0; k < 3; k++) sum += abs(first[4 * p + k] - second[4 * p + k]); return sum }
END {
  if (mode == "text") {
    for (y = y0; y < y1; y++)
      for (x = x0; x < x1; x++) {
        p = (h - 1 - y) * w + x
        if (change(p) > 60) lit++
      }
    printf "%d text pixels in the box (%d,%d)-(%d,%d)\n", lit, x0, y0, x1, y1
    exit !(lit >= least)
  }
  if (mode == "symbols") {
    for (p = 0; p < sw * sh; p++) {
      x = p % sw; y = sh - 1 - int(p / sw)
      if (int(y / 16) != 3 || int(x / 16) > 5) continue
      c = colour(first, p); k = int(x / 16)
      if (!((c, k) in held)) { held[c, k] = 1; kinds[c]++; owner[c] = k }
    }
    for (c in kinds) if (kinds[c] == 1) own[c] = owner[c]
    for (p = 0; p < w * h; p++) { c = colour(second, p); if (c in own) count[own[c]]++ }
    split("tank carrier truck gun helicopter soldier", names, " ")
    line = ""
    for (k = 0; k < 6; k++) {
      line = line sprintf("%s%s %d", k ? ", " : "", names[k + 1], count[k] + 0)
      if (count[k] >= least) shown++
    }
    printf "pixels of each kind's own symbol colours: %s\n", line
    exit !(shown >= 2)
  }
  print "unknown mode"
  exit 1
}
