# Reads a 32-bit bitmap's pixels (the bytes after its 54-byte header, as `od -An -v -tu1` prints
# them) and says what the picture shows. Variables: w and h (its size), sky (the sky's colour,
# 0xRRGGBB as a decimal number), and optionally a box x0..x1 x y0..y1 (pixels, y down) where a vehicle lies.
# Prints one line; the exit status is 0 when the picture shows the sky, ground and, when a box
# is given, something in the box that the ground around it does not show.
{
  for (i = 1; i <= NF; i++) byte[n++] = $i
}
END {
  sky_rgb = sky + 0
  total = w * h
  for (p = 0; p < total; p++) {
    c = byte[4 * p] + 256 * byte[4 * p + 1] + 65536 * byte[4 * p + 2]
    row = int(p / w); x = p % w; y = h - 1 - row
    colour[x, y] = c
    if (!(c in seen)) { seen[c] = 1; colours++ }
    if (c == sky_rgb) skies++
  }
  ground = total - skies
  line = sprintf("%d x %d pixels, %d colours, sky %d%%, ground and models %d%%", w, h, colours,
                 100 * skies / total, 100 * ground / total)
  ok = colours > 1 && skies > 0 && ground > 0
  if (x1 != "") {
    # The colours of a ring of pixels about the box, then those inside it that the ring lacks.
    for (y = y0 - 4; y <= y1 + 4; y++)
      for (x = x0 - 4; x <= x1 + 4; x++) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue
        ring[colour[x, y]] = 1
      }
    apart = 0
    for (y = y0; y <= y1; y++)
      for (x = x0; x <= x1; x++)
        if (!(colour[x, y] in ring)) apart++
    line = line sprintf("; %d pixels of the box at %d..%d x %d..%d differ from the ground about it", apart, x0, x1, y0, y1)
    ok = ok && apart >= 4
  }
  print line
  exit ok ? 0 : 1
}
